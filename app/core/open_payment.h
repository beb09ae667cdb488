#pragma once

#include <QCoro/QCoroTask>

namespace app {

// A payment the cashier has begun, held from its dialog's opening until its sale is stored or the dialog
// closes without one. What would take the till away (the lost-session prompt, the login page, maintenance or
// an update) waits until none is open: a payment the cashier confirms is always recorded, never dropped with
// its screen.
class OpenPayment {
public:
    OpenPayment();
    ~OpenPayment();
    OpenPayment(OpenPayment &&other) noexcept;
    OpenPayment(const OpenPayment &) = delete;
    OpenPayment &operator=(const OpenPayment &) = delete;
    OpenPayment &operator=(OpenPayment &&) = delete;

    static bool any();
    // Completes once no payment is open: at once when none is, else from the event loop after the last one
    // closed (never inside the frame that closed it).
    static QCoro::Task<> allClosed();

private:
    bool _held = true;
};

} // namespace app
