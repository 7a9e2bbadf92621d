"""D-Bus servers that misbehave as real buses seldom do, each on a socket of a session's folder and
served by a thread of the test: one that completes the greeting and then never answers, a hostile
one that answers every call with an error and floods its clients with signals, and a session bus
whose accessibility service names another bus.

    with fakebus.FakeBus(path, "silent") as bus: env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
"""

import os
import selectors
import socket
import struct
import threading

METHOD_CALL, METHOD_RETURN, ERROR, SIGNAL = 1, 2, 3, 4
_PATH, _INTERFACE, _MEMBER, _ERROR_NAME, _REPLY_SERIAL, _DESTINATION, _SENDER, _SIGNATURE = \
    range(1, 9)
GUID = "0123456789abcdef0123456789abcdef"
BUS_NAME = "org.freedesktop.DBus"

# How the server behaves once a client has authenticated:
#   "silent": reads whatever the client sends and answers nothing, Hello included;
#   "hostile": answers Hello as a bus does, every other call with an error, and sends each client
#   a stream of signals for as long as it is connected;
#   "naming": answers as a session bus on which the accessibility service runs, is enabled and
#   names the bus at `accessibility` as its own; any other call gets an empty answer.
BEHAVIOURS = ("silent", "hostile", "naming")
VARIANT_TRUE = b"\1b\0\0" + struct.pack("<I", 1)  # a variant holding the boolean true


def _pad(data: bytearray, alignment: int) -> None:
    data.extend(b"\0" * (-len(data) % alignment))


def _put(data: bytearray, signature: str, value: str | int) -> None:
    """Appends one value of type s, o, g or u, aligned as in a message that data starts."""
    if signature == "u":
        _pad(data, 4)
        data.extend(struct.pack("<I", value))
        return
    raw = str(value).encode()
    if signature == "g":
        data.append(len(raw))
    else:
        _pad(data, 4)
        data.extend(struct.pack("<I", len(raw)))
    data.extend(raw + b"\0")


def message(kind: int, serial: int, fields: dict[int, tuple[str, str | int]],
            *strings: str, raw: bytes = b"") -> bytes:
    """One little-endian D-Bus message; fields maps a header field's code to (type, value), and
    the body is the strings, or raw."""
    body = bytearray(raw)
    for text in strings:
        _put(body, "s", text)
    data = bytearray(b"l" + bytes([kind, 0, 1]) + struct.pack("<III", len(body), serial, 0))
    for code, (signature, value) in fields.items():
        _pad(data, 8)
        data.append(code)
        _put(data, "g", signature)
        _put(data, signature, value)
    struct.pack_into("<I", data, 12, len(data) - 16)
    _pad(data, 8)
    return bytes(data + body)


class _Client:
    def __init__(self, connection: socket.socket):
        self.connection = connection
        self.received = b""
        self.authenticated = False
        self.out = b""
        self.serial = 0

    def next_serial(self) -> int:
        self.serial += 1
        return self.serial


def _messages(buffer: bytes) -> tuple[list[tuple[int, int, dict[int, object]]], bytes]:
    """The whole messages at the start of buffer, as (type, serial, {field: value}), and the
    rest."""
    found = []
    while len(buffer) >= 16:
        little = buffer[:1] == b"l"
        order = "<" if little else ">"
        kind = buffer[1]
        body_length, serial, fields_length = struct.unpack(order + "III", buffer[4:16])
        end_of_fields = 16 + fields_length
        total = end_of_fields + (-end_of_fields % 8) + body_length
        if len(buffer) < total:
            break
        fields: dict[int, object] = {}
        at = 16
        while at < end_of_fields:
            at += -at % 8
            code, length = buffer[at], buffer[at + 1]
            signature = buffer[at + 2:at + 2 + length].decode()
            at += 3 + length
            if signature in ("s", "o"):
                at += -at % 4
                (size,) = struct.unpack(order + "I", buffer[at:at + 4])
                fields[code] = buffer[at + 4:at + 4 + size].decode()
                at += 5 + size
            elif signature == "g":
                size = buffer[at]
                fields[code] = buffer[at + 1:at + 1 + size].decode()
                at += 2 + size
            elif signature == "u":
                at += -at % 4
                (fields[code],) = struct.unpack(order + "I", buffer[at:at + 4])
                at += 4
            else:
                break  # not one that a client sends
        found.append((kind, serial, fields))
        buffer = buffer[total:]
    return found, buffer


class FakeBus:
    """A bus at a path of a session's folder that behaves as behaviour says; a context manager."""

    def __init__(self, path: str, behaviour: str, accessibility: str = ""):
        if behaviour not in BEHAVIOURS:
            raise ValueError(behaviour)
        self.path, self.behaviour, self.accessibility = path, behaviour, accessibility
        self.address = f"unix:path={path},guid={GUID}"
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(16)
        self.listener.setblocking(False)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.listener, selectors.EVENT_READ)
        self.wake_read, self.wake_write = os.pipe()
        self.selector.register(self.wake_read, selectors.EVENT_READ)
        self.clients: dict[socket.socket, _Client] = {}
        self.greeted = threading.Event()  # set once a client has sent Hello
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def __enter__(self) -> "FakeBus":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def close(self) -> None:
        if self.thread.is_alive():
            os.write(self.wake_write, b"x")
            self.thread.join()
        for client in self.clients.values():
            client.connection.close()
        self.selector.close()
        self.listener.close()
        os.close(self.wake_read)
        os.close(self.wake_write)
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass

    def _serve(self) -> None:
        while True:
            flooding = self.behaviour == "hostile" and any(
                c.authenticated for c in self.clients.values())
            for key, events in self.selector.select(0.001 if flooding else None):
                if key.fileobj == self.wake_read:
                    return
                if key.fileobj == self.listener:
                    self._accept()
                elif events & selectors.EVENT_READ:
                    self._read(self.clients[key.fileobj])
                if key.fileobj in self.clients and events & selectors.EVENT_WRITE:
                    self._write(self.clients[key.fileobj])
            if flooding:
                for client in list(self.clients.values()):
                    if client.authenticated and len(client.out) < 1 << 16:
                        self._send(client, self._signal(client))

    def _accept(self) -> None:
        try:
            connection, _ = self.listener.accept()
        except BlockingIOError:
            return
        connection.setblocking(False)
        self.clients[connection] = _Client(connection)
        self.selector.register(connection, selectors.EVENT_READ)

    def _drop(self, client: _Client) -> None:
        self.selector.unregister(client.connection)
        del self.clients[client.connection]
        client.connection.close()

    def _read(self, client: _Client) -> None:
        try:
            data = client.connection.recv(65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        if not data:
            self._drop(client)
            return
        client.received += data
        if not client.authenticated:
            self._authenticate(client)
        if client.authenticated:
            calls, client.received = _messages(client.received)
            for kind, serial, fields in calls:
                if kind == METHOD_CALL:
                    self._answer(client, serial, fields)

    def _authenticate(self, client: _Client) -> None:
        # The client's NUL, then lines up to BEGIN, after which the messages follow at once.
        while b"\r\n" in client.received:
            line, client.received = client.received.split(b"\r\n", 1)
            line = line.lstrip(b"\0")
            if line.startswith(b"AUTH"):
                self._send(client, f"OK {GUID}\r\n".encode()
                           if line.startswith(b"AUTH EXTERNAL") else b"REJECTED EXTERNAL\r\n")
            elif line.startswith(b"NEGOTIATE_UNIX_FD"):
                self._send(client, b"ERROR\r\n")
            elif line.startswith(b"BEGIN"):
                client.authenticated = True
                return
            else:
                self._send(client, b"ERROR\r\n")

    def _answer(self, client: _Client, serial: int, fields: dict[int, object]) -> None:
        member = fields.get(_MEMBER)
        if member == "Hello":
            self.greeted.set()
        if self.behaviour == "silent":
            return
        reply = {_REPLY_SERIAL: ("u", serial), _DESTINATION: ("s", ":1.1"),
                 _SENDER: ("s", BUS_NAME)}
        if member == "Hello":
            self._send(client, message(METHOD_RETURN, client.next_serial(),
                                       {**reply, _SIGNATURE: ("g", "s")}, ":1.1"))
        elif self.behaviour == "hostile":
            self._send(client, message(ERROR, client.next_serial(), {
                **reply, _ERROR_NAME: ("s", "org.freedesktop.DBus.Error.Failed"),
                _SIGNATURE: ("g", "s")}, "refused"))
        elif member in ("GetAddress", "GetNameOwner"):
            # The accessibility bus; the unique name of the service that owns a name.
            text = self.accessibility if member == "GetAddress" else ":1.2"
            self._send(client, message(METHOD_RETURN, client.next_serial(),
                                       {**reply, _SIGNATURE: ("g", "s")}, text))
        elif member in ("Get", "NameHasOwner"):
            # Every property asked (the service's IsEnabled and ScreenReaderEnabled), every name.
            signature = "v" if member == "Get" else "b"
            body = VARIANT_TRUE if member == "Get" else struct.pack("<I", 1)
            self._send(client, message(METHOD_RETURN, client.next_serial(),
                                       {**reply, _SIGNATURE: ("g", signature)}, raw=body))
        else:
            self._send(client, message(METHOD_RETURN, client.next_serial(), reply))

    def _signal(self, client: _Client) -> bytes:
        # What every client of a bus hears: a name that changed its owner, here the accessibility
        # bus's own, over and over.
        return message(SIGNAL, client.next_serial(), {
            _PATH: ("o", "/org/freedesktop/DBus"), _INTERFACE: ("s", BUS_NAME),
            _MEMBER: ("s", "NameOwnerChanged"), _SENDER: ("s", BUS_NAME),
            _SIGNATURE: ("g", "sss")}, "org.a11y.Bus", "", ":1.2")

    def _send(self, client: _Client, data: bytes) -> None:
        client.out += data
        self._write(client)

    def _write(self, client: _Client) -> None:
        if client.connection not in self.clients:
            return
        try:
            sent = client.connection.send(client.out)
        except (BlockingIOError, InterruptedError):
            sent = 0
        except OSError:
            self._drop(client)
            return
        client.out = client.out[sent:]
        self.selector.modify(client.connection, selectors.EVENT_READ |
                             (selectors.EVENT_WRITE if client.out else 0))

