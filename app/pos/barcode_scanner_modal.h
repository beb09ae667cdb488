#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace app::pos {

// The shared barcode entry sheet: one focused field that a USB scanner (which types the code and Enter)
// or the keyboard fills. The first non-empty code goes to onScanned, once, and the sheet closes.
class BarcodeScannerModal : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 380;

    explicit BarcodeScannerModal(std::function<void(const QString &)> onScanned, QWidget *parent = nullptr);

    // Opens the sheet over `context` and returns at once; the code arrives only through onScanned.
    static void show(QWidget *context, std::function<void(const QString &)> onScanned);

    QLineEdit *field() const { return _barcodeController; }
    bool hasSubmitted() const { return _hasSubmitted; }
    void _submitBarcode(const QString &text);

    QSize sizeHint() const override { return QSize(480, kHeight); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<void(const QString &)> _onScanned;
    bool _hasSubmitted = false;
    QLineEdit *_barcodeController;
};

} // namespace app::pos
