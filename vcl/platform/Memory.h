#pragma once

namespace vcl::platform {

// Has the allocator keep less memory in reserve than it would for a program that allocates much:
// after its start this one allocates a few bytes a tick. Called once, first thing.
void TuneAllocator();

} // namespace vcl::platform
