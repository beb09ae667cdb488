#pragma once

#include "engine/json.h"

#include <QString>

#include <optional>

namespace app::store {

// Columns of the banner grid for a body `width` wide: 3 from 900, else 2.
int bannerColumns(int width);
// A card's width (height is half of it): the body less the 12 px gaps, shared by the columns.
double bannerCardWidth(int width);
// `is_active`, a missing value counting as true.
bool bannerIsActive(const Json &banner);
// "เปิดใช้งาน N จาก M รูป".
QString bannerCountLine(const Json &banners);
// `_getBannerImageUrl`: none for a blank name; an absolute address unchanged (trimmed); else
// `imageBase` + "/" + the name.
std::optional<QString> bannerImageUrl(const Json &imageName, const QString &imageBase);

// The banner form's values.
struct BannerDraft {
    std::optional<QString> imageName;
    QString title;
    QString linkUrl;
    QString sortOrder = QStringLiteral("0");
    bool active = true;
    std::optional<Json> editedId;

    static BannerDraft fromBanner(const Json &banner);
    // The POST "/banners" body, keys in order; `id` last when editing.
    Json body() const;
};

// The picture name of an upload reply: `fileName`, else `image_name`, else "".
QString uploadedImageName(const Json &reply);

} // namespace app::store
