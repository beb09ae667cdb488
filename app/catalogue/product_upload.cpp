/*
 * Uploads a product picture and turns the server's reply into the address to store with the
 * product. uploadProductPicture() needs a session token, sends the form and passes status and body
 * to uploadedPictureUrl(), which checks them and builds the address on imageServerBase(). Failures
 * found on the way are thrown as CatalogueError, whose text can be shown to the user.
 */
#include "app/catalogue/product_upload.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/kit/crop/multipart_form.h"
#include "app/session/api_service.h"
#include "app/session/http_request.h"
#include "app/session/storage_service.h"
#include "engine/json_decode.h"

#include <QUrl>

#include <chrono>

namespace app::catalogue {

namespace {

constexpr std::chrono::seconds kUploadTimeout{60};

// Makes file names safe to append by plain joining: " a/b " becomes "a/b/", and "a/b/" keeps its
// single slash.
QString withSlash(QString base)
{
    base = base.trimmed();
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    return base;
}

} // namespace

// A variable that is unset or holds only blanks counts as no setting. It is read on each call, not
// kept.
QString imageServerBase()
{
    const QString setting = qEnvironmentVariable("PLATTERA_IMAGE_BASE_URL").trimmed();
    return withSlash(setting.isEmpty() ? ApiService::baseUrl() + QStringLiteral("/uploads/") : setting);
}

QString legacyImageBase()
{
    const QString setting = qEnvironmentVariable("PLATTERA_IMAGE_STORAGE_URL").trimmed();
    return withSlash(setting.isEmpty() ? ApiService::baseUrl() + QStringLiteral("/storage/v1/object/public/images/")
                                       : setting);
}

// The checks run in order: status, JSON object, file name. A bare "a.jpg" therefore ends up
// directly behind the base's closing slash.
QString uploadedPictureUrl(int status, const QByteArray &body)
{
    if (status != 200)
        throw CatalogueError(QStringLiteral("เซิร์ฟเวอร์ปฏิเสธการอัปโหลด (Status: %1)").arg(status));
    const Json reply = jsondecode::decodeOrDiscarded(std::string_view(body.constData(), size_t(body.size())));
    if (!reply.is_object())
        throw CatalogueError(QStringLiteral("ข้อมูลตอบกลับจากเซิร์ฟเวอร์ไม่ถูกต้อง"));
    QString name = jsonText(jsonMember(reply, "fileName"));
    // `image_name` is read only when `fileName` is missing or blank.
    if (name.trimmed().isEmpty())
        name = jsonText(jsonMember(reply, "image_name"));
    name = name.trimmed();
    // Without a file name the address would be the picture server's own, stored as if it were a picture.
    if (name.isEmpty())
        throw CatalogueError(QStringLiteral("เซิร์ฟเวอร์ไม่ได้ส่งชื่อไฟล์รูปกลับมา กรุณาลองใหม่อีกครั้ง"));
    if (name.startsWith(QLatin1String("http://")) || name.startsWith(QLatin1String("https://")))
        return name;
    return imageServerBase() + name;
}

QCoro::Task<QString> uploadProductPicture(QByteArray jpeg, QString fileName, QString brandId)
{
    // The back end keeps the file in the token's store, so the upload needs a current token.
    const std::optional<QString> token = co_await StorageService::getToken();
    if (!token || token->isEmpty())
        throw CatalogueError(QStringLiteral("ไม่พบเซสชัน กรุณาเข้าสู่ระบบใหม่"));
    MultipartForm form;
    form.addField(QStringLiteral("folder"), brandId);
    form.addFile(QStringLiteral("file"), fileName, jpeg, QByteArrayLiteral("image/jpeg"));
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(ApiService::upload());
    // The content type comes from the form itself, because a multipart header must name the
    // boundary used in the body.
    request.headers = {{QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()},
                       {QByteArrayLiteral("Content-Type"), form.contentType()}};
    request.body = form.body();
    request.timeout = kUploadTimeout;
    HttpResponse response;
    try {
        response = co_await sendHttpRequest(std::move(request));
    } catch (const HttpException &error) {
        // A timeout gets its own text, as the server may be reachable but slow; other transport
        // failures ask the user to check the connection.
        throw CatalogueError(error.isTimeout() ? QStringLiteral("เซิร์ฟเวอร์ไม่ตอบกลับ กรุณาลองใหม่อีกครั้ง")
                                               : QStringLiteral("เชื่อมต่อเซิร์ฟเวอร์ไม่ได้ กรุณาตรวจสอบอินเทอร์เน็ต"));
    }
    co_return uploadedPictureUrl(response.statusCode, response.body);
}

} // namespace app::catalogue
