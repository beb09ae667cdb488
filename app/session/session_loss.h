#pragma once

#include <QObject>
#include <QString>

namespace app {

// The back end no longer takes this terminal's session (HTTP 401 after a refreshed token was tried, or a
// refresh refused with no saved login that works), or no longer takes the account in its store (the owner
// took it out of the staff): every call that meets it reports here, and the shell offers the way back to
// the login page once, however many saves failed at the same moment.
class SessionLoss : public QObject {
    Q_OBJECT
public:
    static inline const QString kMessage = QStringLiteral("เซสชันหมดอายุ กรุณาเข้าสู่ระบบใหม่อีกครั้ง");

    enum class Reason { expired, leftStore };

    static SessionLoss &instance();

    // Emits lost() unless it already did since the last reset().
    void report(Reason reason = Reason::expired);
    // The prompt was answered: the next loss is reported again.
    void reset() { _reported = false; }
    bool isReported() const { return _reported; }

    // From a loss until a session is saved again (a sign-in, or a refresh the back end took): the sales made
    // meanwhile wait, and the till says so for as long.
    bool hasEnded() const { return _ended; }
    Reason reason() const { return _reason; }
    void renewed();

signals:
    void lost();
    // The session ended, came back, or its reason changed.
    void endedChanged();

private:
    using QObject::QObject;
    bool _reported = false;
    bool _ended = false;
    Reason _reason = Reason::expired;
};

} // namespace app
