#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

namespace app {

// The help page opened from the profile: how to reach support (LINE chat, hotline), three common questions
// and the system's version. It reads no data; its rows open links through the URL launcher.
class HelpSupportScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 640;
    static inline const QString kVersionText = QStringLiteral("Plattera POS v1.0.5 (Build 2031)");

    explicit HelpSupportScreen(QWidget *parent = nullptr);

    // The support contacts are settings of the build (PLATTERA_SUPPORT_LINE_ID, PLATTERA_SUPPORT_LINE_HOST,
    // PLATTERA_SUPPORT_PHONE); these are what the page shows and opens.
    static QString supportChatId();
    static QString chatLink();
    static QString supportPhoneDisplay();
    static QString supportPhoneLink();
    // Ten digits as 3-3-4 joined by "-"; anything else is shown as given.
    static QString formatPhone(const QString &digits);

    // Opens `url` only when the URL launcher says it can; true when it was opened. Never throws.
    static QCoro::Task<bool> _openUrl(QString url);

private:
    QWidget *buildTopBar();
    QWidget *buildBanner();
    QWidget *buildContacts();
    QWidget *buildFaq();
    QWidget *buildVersion();
    QWidget *sectionTitle(char16_t icon, const QString &text);
};

} // namespace app
