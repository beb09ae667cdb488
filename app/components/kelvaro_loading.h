#pragma once

#include <QString>
#include <QWidget>

namespace app {

// The shared loader: a compact animated card, or a full-screen scene with a message.
class KelvaroLoading : public QWidget {
    Q_OBJECT
public:
    explicit KelvaroLoading(bool fullScreen = true, const QString &message = QString(), QWidget *parent = nullptr);

    bool fullScreen() const { return _fullScreen; }
    QString message() const { return _message; }

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

private:
    bool _fullScreen;
    QString _message;
    qint64 _startedMs;
};

} // namespace app
