#pragma once

#include "app/kit/app_overlay.h"
#include "app/kit/theme/app_colors.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QPointer>

#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace app {

class RoundedClipEffect;

// The outline of the narrow form.
struct SheetShape {
    qreal topRadius = 0;
};

struct ResponsiveModalOptions {
    QColor barrierColor = theme::AppColors::barrier;
    // False: a tap beside the form does nothing (Escape still closes it).
    bool barrierDismissible = true;
    QColor mobileBackgroundColor = Qt::transparent;
    std::optional<SheetShape> mobileShape;
    // Opened by the system rather than by the user's press (a failure, a prompt, a sale's receipt): the
    // keyboard goes to no field of it, where a scanner's code typed at that moment would land.
    bool opensByItself = false;
};

// A form shown above the pages: a centred dialog on a wide window, a bottom sheet on a narrow one, over a
// barrier that a tap (or Escape) dismisses. The form closes itself with ResponsiveModal::pop(this, value).
class ResponsiveModal : public OverlayEntry {
    Q_OBJECT
public:
    static constexpr int kDialogFrom = 700;     // window width that gets the dialog
    static constexpr int kEdgeGap = 24;         // dialog to window edges
    static constexpr double kMaxHeightShare = 0.88;
    static constexpr qreal kDialogRadius = 24;
    static constexpr int kOpenMs = 220;
    static constexpr int kCloseMs = 160;

    ResponsiveModal(QWidget *content, bool asDialog, int maxWidth, const ResponsiveModalOptions &options,
                    QWidget *parent = nullptr);

    static bool usesDialog(int windowWidth) { return windowWidth >= kDialogFrom; }
    // Where the content goes inside a window of `window`, for a content wanting `wanted`.
    static QRect dialogRect(const QSize &window, int maxWidth, const std::function<int(int)> &heightForWidth);
    static QRect sheetRect(const QSize &window, const std::function<int(int)> &heightForWidth);

    // The modal around `from`, if any.
    static ResponsiveModal *of(QWidget *from);
    // Closes the modal around `from` with `result` (null: dismissed). Nothing when `from` is on none.
    static void pop(QWidget *from, Json result = Json());

    bool isSheet() const { return !_asDialog; }
    bool isClosing() const { return _closing; }
    QWidget *content() const { return _content; }
    // The content's frame, in the host's coordinates.
    QRect frameGeometry() const;
    const Json &result() const { return _result; }

    void done(Json result);
    // Closes as dismissed (null), as Escape does.
    void dismiss() override { done(Json()); }
    // A form on its way out no longer holds the keys.
    bool holdsKeys() const override { return isVisible() && !_closing; }
    // Gives the keys to the form's first field, else its first control, so that Enter and typing reach the
    // form's own handling; the modal itself takes them when the form has no control or opened by itself.
    void focusFirstControl();
    void placeIn(const QRect &area) override;

signals:
    // Once, when the modal starts to close.
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void animate(qreal to, int ms);
    void applyProgress();
    // The rounded fade and scale exist only while the modal moves: a widget effect draws its widget's tree
    // as one picture, and on a real display children that repaint later never reached the screen through it.
    void setMoving(bool moving);
    bool rounded() const { return _topRadius > 0 || _bottomRadius > 0; }
    // The open modal stacked highest among this one's siblings.
    bool isTopModal() const;
    // Focus that leaves the top modal for the page beneath (a focused button disabled, a field hidden)
    // comes back to it, so that Escape and Enter still reach the form on screen. The window itself losing
    // the keyboard (another program activated) moves nothing: its field has it again when it comes back.
    void keepFocus(QWidget *now);
    // A closing form gives the keyboard back to what had it when the form opened, as a closed dialog does.
    void giveFocusBack();
    int contentHeightFor(int width) const;
    // The scroll areas of the form's own column (not those inside another, nor sideways strips).
    QList<QScrollArea *> scrolledColumns() const;
    // How much taller than their size hints the form's scrolled columns are, up to their maximum heights.
    int scrolledShortfall() const;

    QPointer<QWidget> _content;
    QPointer<QWidget> _focusBefore;
    QWidget *_frame;
    QWidget *_holder;
    RoundedClipEffect *_clip = nullptr;
    qreal _topRadius = 0;
    qreal _bottomRadius = 0;
    bool _asDialog;
    int _maxWidth;
    ResponsiveModalOptions _options;
    QRect _target;
    qreal _progress = 0;
    bool _closing = false;
    Json _result;
    QPointer<QVariantAnimation> _animation;
};

// For a form that paints nothing under its fields: gives it a ground, which the modal's frame paints
// inside the rounded outline, as a dialog and as a sheet. Without one the form's text stands on the veil.
void setFormGround(QWidget *form, const QColor &colour = theme::AppColors::surface);

using ModalBuilder = std::function<QWidget *()>;

// Shows what `builder` makes as a dialog (window at least 700 wide, at most `maxWidth` wide and 88 % of the
// window high, corners rounded 24) or as a bottom sheet, on the overlay around `context` (the application's
// when none), and completes with the value the form closes with; null when dismissed. Never blocks.
// Bind options to a local before co_await-ing this.
QCoro::Task<Json> showResponsiveModal(ModalBuilder builder, QWidget *context, int maxWidth,
                                      ResponsiveModalOptions options = {});

} // namespace app
