#pragma once

#include <QObject>
#include <QString>

namespace app {

// The text of one field of the login page, held by the page's state; the page binds an input to it.
// textChanged fires for typing and for changes the state makes alike.
class TextFieldController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString &text() const { return _text; }
    void setText(const QString &text)
    {
        if (text == _text)
            return;
        _text = text;
        emit textChanged(_text);
    }
    void clear() { setText(QString()); }

signals:
    void textChanged(const QString &text);

private:
    QString _text;
};

} // namespace app
