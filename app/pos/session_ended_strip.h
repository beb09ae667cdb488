#pragma once

#include <QWidget>

class QLabel;

namespace app::pos {

// A line over the catalogue for as long as the session has ended (the prompt answered "ปิด"): the sales
// made meanwhile wait on this terminal, and its button asks for the sign-in again.
class SessionEndedStrip : public QWidget {
    Q_OBJECT
public:
    explicit SessionEndedStrip(QWidget *parent = nullptr);

private:
    void follow();

    QLabel *_text;
};

} // namespace app::pos
