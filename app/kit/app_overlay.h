#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace app {

// Something shown above every page: a toast, a banner, a dialog or a sheet. The overlay places it
// whenever it is inserted and whenever the host window changes size.
class OverlayEntry : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // `area` is the host's whole rectangle, in the host's coordinates.
    virtual void placeIn(const QRect &area) = 0;

    // Takes the entry off the overlay and deletes it.
    void remove();
    // Closes the entry as its own close does (a dialog completes as dismissed, the drawer slides away);
    // by default it is removed.
    virtual void dismiss() { remove(); }
    // Whether the entry owns the keys while it is there: a dialog, a sheet, the drawer or a busy veil does
    // while it shows.
    virtual bool holdsKeys() const { return isVisible(); }
};

// An entry that comes in with a short eased animation (progress() runs 0 to 1 and repaints) and reports a
// tap on it; toasts and banners are made of it.
class AnimatedOverlayEntry : public OverlayEntry {
    Q_OBJECT
public:
    AnimatedOverlayEntry(int enterMs, QWidget *parent = nullptr);

    qreal progress() const { return _progress; }
    // Toasts and banners go by themselves and take no keys.
    bool holdsKeys() const override { return false; }

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    qreal _progress = 0;
};

// The layer of a host widget that overlay entries live on: they are raised children of the host, kept
// above the pages and placed again when the host resizes. The application root owns the process-wide one.
class AppOverlay : public QObject {
    Q_OBJECT
public:
    explicit AppOverlay(QWidget *host);

    // The overlay around `context`: the nearest ancestor that has one, else a new one on its top-level window.
    static AppOverlay *of(QWidget *context);
    // The overlay `host` carries itself, if any.
    static AppOverlay *find(const QWidget *host);
    // Whether an entry that owns the keys (holdsKeys) is open on the overlay nearest `within`, the page
    // beneath it then taking none.
    static bool keysHeldAbove(const QWidget *within) { return keysHolderAbove(within) != nullptr; }
    // The topmost of those entries, if any.
    static OverlayEntry *keysHolderAbove(const QWidget *within);
    // All of them, the topmost first.
    static QList<OverlayEntry *> keysHoldersAbove(const QWidget *within);
    // Every entry on the overlay nearest `within`, the topmost first.
    static QList<OverlayEntry *> entriesAbove(const QWidget *within);

    // The application's overlay, for services without a screen of their own.
    static AppOverlay *root();
    static void setRoot(AppOverlay *overlay);

    QWidget *host() const { return _host; }
    void insert(OverlayEntry *entry);
    QList<OverlayEntry *> entries() const;
    // Leaving the pages for the login page: every entry but a toast (a notice that goes by itself) is
    // dismissed, and so is any that a dismissed one opens as it closes.
    void closeAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeAll();
    void raiseAll();

    QWidget *_host;
    QList<QPointer<OverlayEntry>> _entries;
    bool _raisePending = false;
};

} // namespace app
