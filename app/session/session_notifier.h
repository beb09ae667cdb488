#pragma once

#include <QObject>
#include <QString>

namespace app {

// Tells a screen that holds what follows from the signed-in user (the till: who sells, on the receipt and
// on the sale) that it changed, so it takes it then and not only at its start.
class SessionNotifier : public QObject {
    Q_OBJECT
public:
    static SessionNotifier &instance();

signals:
    // The copy of the signed-in user's id was written (a sign-in, or a keychain that answered at last) or
    // removed (a sign-out).
    void signedInUserChanged();
    // The signed-in user's cached profile of a store was saved.
    void profileSaved(const QString &brandId);

private:
    using QObject::QObject;
};

} // namespace app
