#pragma once

#include <QObject>
#include <QStringList>

namespace app::pos {

// Connectivity changes as the sales screen reads them: each report lists the kinds of connection the
// device has ("ethernet", "wifi", "mobile", "other"), or just "none". Backed by the platform's network
// information where Qt has a backend for it; tests report changes themselves. UI thread only.
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    static ConnectivityMonitor &instance();

    // Sends a report to every listener, as the platform would.
    void report(const QStringList &kinds) { emit changed(kinds); }

signals:
    void changed(const QStringList &kinds);

private:
    ConnectivityMonitor();
    void follow();
};

} // namespace app::pos
