#pragma once

#include <QObject>
#include <QString>

namespace app {

// The back end no longer takes this terminal's session (HTTP 401 after a refreshed token was tried, or a
// refresh refused with no saved login that works): every call that meets it reports here, and the shell
// offers the way back to the login page once, however many saves failed at the same moment.
class SessionLoss : public QObject {
    Q_OBJECT
public:
    static inline const QString kMessage = QStringLiteral("เซสชันหมดอายุ กรุณาเข้าสู่ระบบใหม่อีกครั้ง");

    static SessionLoss &instance();

    // Emits lost() unless it already did since the last reset().
    void report();
    // A new session: the next loss is reported again.
    void reset() { _reported = false; }
    bool isReported() const { return _reported; }

signals:
    void lost();

private:
    using QObject::QObject;
    bool _reported = false;
};

} // namespace app
