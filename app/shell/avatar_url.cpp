/*
 * Finds a profile's picture among several possible keys and makes it an address to load, and
 * decodes pictures held as base64. resolveAvatarUrl() takes the raw value from firstAvatarValue(),
 * then cleans it and joins server paths to the base.
 */
#include "app/shell/avatar_url.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"

namespace app {

namespace {

const Json &firstAvatarValue(const Json &profile)
{
    // Static because a reference to it is returned; a plain local would dangle.
    static const Json none;
    const Json &top = jsonFirstPresent(profile, {"avatar_url", "avatarUrl", "avatar", "picture", "photo_url",
                                                 "photoUrl", "photo", "image_url", "image"});
    if (!top.is_null())
        return top;
    const Json &metadata = jsonMember(profile, "user_metadata");
    if (metadata.is_object()) {
        const Json &found = jsonFirstPresent(metadata, {"avatar_url", "picture", "avatar", "photo_url"});
        if (!found.is_null())
            return found;
    }
    const Json &userMetadata = jsonMember(jsonMember(profile, "user"), "user_metadata");
    if (userMetadata.is_object())
        return jsonFirstPresent(userMetadata, {"avatar_url", "picture", "avatar", "photo_url"});
    return none;
}

} // namespace

QString resolveAvatarUrl(const Json &profile, const QString &baseUrl)
{
    const Json &value = firstAvatarValue(profile);
    if (value.is_null())
        return {};
    const QString text = jsonText(value).trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return {};
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")))
        return text;
    QString base = baseUrl;
    if (base.endsWith(QLatin1String("/api")))
        base.chop(4);
    // With a base that ended in "/api", "/files/a.png" and "files/a.png" both become the shortened
    // base plus "/files/a.png".
    return text.startsWith(QLatin1Char('/')) ? base + text : base + QLatin1Char('/') + text;
}

QByteArray decodeAvatarBase64(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Strict decoding: one illegal character rejects the whole text, so a "data:" prefix gives an
    // empty result instead of damaged bytes.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace app
