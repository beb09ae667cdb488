#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPainterPath;
class QPushButton;
class QScrollArea;
class QVariantAnimation;

namespace app::receipts {

// The receipt as a strip of thermal paper with torn edges. Held down (a long press) and pulled up past
// the threshold it flies off and prints, as if torn from a printer.
class ReceiptPaper : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 450;
    static constexpr int kEjectMs = 380;
    static constexpr int kEjectPauseMs = 320;
    static constexpr int kArrowPulseMs = 600;

    explicit ReceiptPaper(QWidget *parent = nullptr);

    // The paper's width at full size; a narrower widget shows it scaled down to fit, never cut.
    void setPaperWidth(int width);
    int paperWidth() const { return _paperWidth; }
    // Where the paper is drawn (before a pull moves it), in the widget's coordinates.
    QRectF paperRect() const;
    // None: the message instead of the picture; `rendering`: a spinner line.
    void setPreview(const QImage &image, bool rendering);
    // Asked before a pull starts; a pull is refused while it says no.
    void setCanPull(std::function<bool()> canPull) { _canPull = std::move(canPull); }

    double pullDistance() const { return _pull; }
    bool isDragging() const { return _dragging; }
    bool isEjecting() const { return _ejecting; }
    bool arrowShown() const { return _arrowShown; }

    // The gesture by global vertical positions (the mouse handlers call these after the long press).
    void dragStart(double y);
    void dragUpdate(double y);
    void dragEnd();
    void dragCancel();

signals:
    // The pull went past the threshold and the paper flew off: print now.
    void pulled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

public:
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int shownPaperWidth() const;
    int shownPaperWidth(int widgetWidth) const;
    void resetPull();
    QCoro::Task<> eject();
    void startArrow();
    void stopArrow();
    QTransform paperTransform() const;
    // The paper's two blurred shadows for a lift of 0..1, kept while lift and size stay.
    QImage shadowFor(const QPainterPath &outline, double lift);
    int contentHeight() const;
    int contentHeight(int shownWidth) const;

    std::function<bool()> _canPull;
    int _paperWidth = 300;
    QImage _image;
    bool _rendering = true;
    bool _dragging = false;
    bool _ejecting = false;
    bool _arrowShown = false;
    double _dragStartY = 0;
    double _pull = 0;
    int _lastHapticStep = 0;
    double _ejectProgress = 0;
    double _arrowProgress = 0;
    QTimer _longPress;
    double _pressY = 0;
    QVariantAnimation *_ejectAnimation;
    QVariantAnimation *_arrowAnimation;
    QTimer _arrowPause;
    int _arrowPulsesLeft = 0;
    QImage _shadow;
    int _shadowStep = -1;
    QRectF _shadowBounds;
    QPointF _shadowOrigin;
};

// The finished receipt: a true-to-print preview on 58 or 80 mm paper, printing (button or pull), the
// A4 tax invoice, and done. It never prints itself: before each print it writes the paper size and the
// cashier into the caller's receipt map and awaits the caller's print.
class CompletedReceiptModal : public QWidget {
    Q_OBJECT
public:
    using PrintCallback = std::function<QCoro::Task<>()>;

    // Opens the dialog and returns at once. `onClose` runs once, after the dialog has gone.
    static void show(QWidget *context, std::shared_ptr<Json> receipt, std::function<void()> onClose,
                     PrintCallback onPrint);

    CompletedReceiptModal(std::shared_ptr<Json> receipt, std::function<void()> onClose, PrintCallback onPrint,
                          QWidget *parent = nullptr);
    ~CompletedReceiptModal() override;

    QString paperSize() const { return _paperSize; }
    QString cashierName() const { return _cashierName; }
    bool isPrinting() const { return _isPrinting; }
    bool isRenderingPreview() const { return _isRenderingPreview; }
    ReceiptPaper *paper() const { return _paper; }
    const std::shared_ptr<Json> &receipt() const { return _receipt; }
    // Opened from the history: the preview is titled as a reprint, as the reprint prints.
    bool isReprint() const;

    void setPaperSize(const QString &size);
    QCoro::Task<> _handlePrint();

private:
    QCoro::Task<> _loadPreferences();
    QCoro::Task<> _renderPreview();
    void refresh();
    void close();

    std::shared_ptr<Json> _receipt;
    std::function<void()> _onClose;
    PrintCallback _onPrint;
    bool _cancelled;
    QString _paperSize;
    QString _cashierName;
    bool _isPrinting = false;
    bool _isRenderingPreview = true;
    bool _closed = false;
    quint64 _renderGeneration = 0;
    QImage _previewImage;
    QLabel *_subtitle;
    QPushButton *_size58;
    QPushButton *_size80;
    QPushButton *_print;
    QScrollArea *_scroll;
    ReceiptPaper *_paper;
};

} // namespace app::receipts
