#pragma once

#include <QPointer>
#include <QWidget>

namespace app {

// Wraps every page the route table opens; the page fills it.
class KelvaroNavigationLoader : public QWidget {
    Q_OBJECT
public:
    explicit KelvaroNavigationLoader(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }

private:
    QPointer<QWidget> _child;
};

} // namespace app
