#pragma once

#include "app/kit/list_rows.h"
#include "app/kit/responsive_modal.h"
#include "app/pos/pos_style.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QMargins>
#include <QWidget>

#include <functional>

class QPushButton;
class QLabel;
class QLayout;
class QVBoxLayout;

namespace app::pos {

// The body of a sales-screen dialog: a white form whose Enter runs the main action (Escape is the
// modal's own).
class PosDialogBody : public QWidget {
    Q_OBJECT
public:
    explicit PosDialogBody(const QColor &background = Qt::white, QWidget *parent = nullptr);
    void setOnEnter(std::function<void()> onEnter) { _onEnter = std::move(onEnter); }
    // A sheet rounds its top corners itself.
    void setTopRadius(qreal radius) { _topRadius = radius; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> _onEnter;
    QColor _background;
    qreal _topRadius = 0;
};

// The frame of a dialog's form: `owner` holds a white body whose column layout is returned.
QVBoxLayout *posDialogFrame(QWidget *owner, const QMargins &margins = QMargins(20, 20, 20, 18), int spacing = 14,
                            PosDialogBody **body = nullptr);
// The round close button of a dialog's or sheet's header.
QPushButton *posCloseButton(const QString &name);

enum class PosButtonKind { Dark, Outline, Danger, Blue, Green };

QPushButton *posButton(const QString &text, PosButtonKind kind, int height = 46);
// A row of an icon on a tile, a title and an optional line under it.
QWidget *posDialogHeader(char16_t icon, const QString &title, const QString &subtitle,
                         const QColor &tile = PosColors::ink, const QColor &iconColour = Qt::white);

QLabel *posText(const QString &text, int pixelSize, int weight, const QColor &colour);

// The dim layer of the sales screen's dialogs: black at 55 %.
ResponsiveModalOptions posDialogOptions();

// A bottom sheet on any window width (the barcode sheet, the mobile cart); completes with the value it
// closes with, null when dismissed.
QCoro::Task<Json> showPosSheet(ModalBuilder builder, QWidget *context, int maxWidth = 640,
                               ResponsiveModalOptions options = {});

} // namespace app::pos
