/*
 * Turns banner records into what the ordering page's grid and the form show, and turns the form's
 * values back into a request body. An edit passes through one struct: `fromBanner` fills the draft
 * from a stored record and `body` serialises it again. The functions hold no state and work only
 * on what they are given.
 */
#include "app/store/banner_rules.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"

namespace app::store {

int bannerColumns(int width)
{
    return width >= 900 ? 3 : 2;
}

double bannerCardWidth(int width)
{
    const int columns = bannerColumns(width);
    // Three columns have two gaps: a width of 924 gives (924 - 24) / 3 = 300, and 412 gives (412 -
    // 12) / 2 = 200.
    return (width - (columns - 1) * 12.0) / columns;
}

bool bannerIsActive(const Json &banner)
{
    const Json &active = jsonMember(banner, "is_active");
    // Only a literal false hides a banner; a value of another type counts as active, like a
    // missing one.
    return !active.is_boolean() || active.get<bool>();
}

QString bannerCountLine(const Json &banners)
{
    int active = 0, all = 0;
    if (banners.is_array())
        for (const Json &banner : banners) {
            ++all;
            const Json &flag = jsonMember(banner, "is_active");
            if (flag.is_boolean() && flag.get<bool>())
                ++active;
        }
    return QStringLiteral("เปิดใช้งาน %1 จาก %2 รูป").arg(active).arg(all);
}

std::optional<QString> bannerImageUrl(const Json &imageName, const QString &imageBase)
{
    const QString name = jsonText(imageName).trimmed();
    if (imageName.is_null() || name.isEmpty())
        return std::nullopt;
    if (name.startsWith(QLatin1String("http://")) || name.startsWith(QLatin1String("https://")))
        return name;
    return imageBase + QLatin1Char('/') + name;
}

BannerDraft BannerDraft::fromBanner(const Json &banner)
{
    BannerDraft draft;
    draft.title = jsonText(banner, "title");
    const Json &sort = jsonMember(banner, "sort_order");
    draft.sortOrder = sort.is_null() ? QStringLiteral("0") : jsonText(sort);
    draft.linkUrl = jsonText(banner, "link_url");
    draft.active = bannerIsActive(banner);
    const Json &image = jsonMember(banner, "image_name");
    if (!image.is_null())
        draft.imageName = jsonText(image);
    draft.editedId = jsonMember(banner, "id");
    return draft;
}

Json BannerDraft::body() const
{
    Json body = Json::object();
    // Without a picture the key is still sent, as null.
    body["image_name"] = imageName ? Json(imageName->toStdString()) : Json();
    body["title"] = (title.isEmpty() ? QStringLiteral("โปรโมชันหน้าร้าน") : title).toStdString();
    body["link_url"] = linkUrl.toStdString();
    bool ok = false;
    // The order is kept as typed text until here; empty text, "1.5" or a number too large for an
    // int is sent as 0.
    const int sort = asciiDigits(sortOrder).trimmed().toInt(&ok);
    body["sort_order"] = ok ? sort : 0;
    body["is_active"] = active;
    if (editedId)
        body["id"] = *editedId;
    return body;
}

QString uploadedImageName(const Json &reply)
{
    const Json &name = jsonFirstPresent(reply, {"fileName", "image_name"});
    return jsonText(name);
}

} // namespace app::store
