#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vcl {

// The error box: a caption, a text, an error icon and one OK button, modal, in front of the
// owner even when the owner stays on top. Tests put their own in place.
class ErrorBox {
public:
    using Presenter =
        std::function<void(QWidget *owner, const QString &caption, const QString &text)>;

    static void Show(QWidget *owner, const QString &caption, const QString &text);
    static void SetPresenter(Presenter presenter);
};

} // namespace vcl
