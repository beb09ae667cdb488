// A network printer takes raw ESC/POS bytes on TCP port 9100; no reply is read. Connect and write each
// have a limit, so a dead address fails in seconds instead of holding the job chain for minutes.
#include "app/printing/printer_service.h"

#include <QCoroAbstractSocket>
#include <QCoroIODevice>
#include <QTcpSocket>

#include <stdexcept>

namespace app {

QCoro::Task<> PrinterService::_sendNetworkBytes(QString address, QByteArray bytes)
{
    QTcpSocket socket;
    const auto fail = [&socket](const char *what) {
        const std::string reason = std::string(what) + ": " + socket.errorString().toStdString();
        socket.abort();
        throw std::runtime_error(reason);
    };
    if (!co_await qCoro(socket).connectToHost(address, quint16(networkPort), QIODevice::ReadWrite,
                                              QAbstractSocket::AnyIPProtocol,
                                              std::chrono::milliseconds(networkConnectTimeoutMs)))
        fail("connect failed");

    // The whole job within one limit, however the system splits the writes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(networkWriteTimeoutMs);
    if (socket.write(bytes) != bytes.size())
        fail("write failed");
    while (socket.bytesToWrite() > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0)
            fail("write timed out");
        if (!co_await qCoro(socket).waitForBytesWritten(left))
            fail("write failed");
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState &&
        !co_await qCoro(socket).waitForDisconnected(std::chrono::milliseconds(networkWriteTimeoutMs)))
        fail("close failed");
}

} // namespace app
