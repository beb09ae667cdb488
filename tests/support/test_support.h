#pragma once

#include "devserver/dev_server.h"
#include "tests/support/await.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QEventLoop>
#include <QTimer>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <type_traits>

class QTcpSocket;
class QWidget;

namespace testing {

// The demo owner's store in the devserver's demo data.
inline const std::string kDemoStoreId = "051f56b0-cb81-5a02-97dc-544917d7faca";
inline const QString kDemoStore = QString::fromStdString(kDemoStoreId);

// A devserver on a free loopback port, for the lifetime of the object.
std::unique_ptr<devserver::DevServer> startDevServer();

// A loopback address that refuses every connection for as long as the object lives: its port is bound and
// never listens, and, shared with nobody, no other program's listener can take it meanwhile.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    QByteArray url() const;

private:
    std::unique_ptr<QTcpSocket> _socket;
};

// Folder of the checked-in fixtures of the test's own folder.
QString fixturesDirectory();

// Types the text into the widget key by key, each key carrying its character as a keyboard layout sends
// it, so a field's validator sees every one. QTest::keyClicks sends Latin-1 only: no Thai.
void typeKeys(QWidget *widget, const QString &text);

// Whether Tab, pressed in `window` round all its controls twice, ever puts the keyboard on `control`.
bool tabStopsOn(QWidget *window, const QWidget *control);

} // namespace testing
