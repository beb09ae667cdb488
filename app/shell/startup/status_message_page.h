#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace app {

// The page of the maintenance and update screens: a card centred on the near-white page with the icon in
// a tinted circle, a title, a text and the screen's buttons.
class StatusMessagePage : public QWidget {
    Q_OBJECT
public:
    StatusMessagePage(char16_t icon, const QColor &accent, const QString &title, const QString &text,
                      QWidget *parent = nullptr);

    // A full-width button under the text; `primary` ones are filled, the others plain text buttons.
    QPushButton *addButton(char16_t icon, const QString &label, bool primary);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_card;
    QVBoxLayout *_buttons;
};

} // namespace app
