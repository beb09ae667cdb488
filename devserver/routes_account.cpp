/*
 * Serves the signed-in account's own calls: editing the profile, answering an invitation or
 * leaving a store, uploading and fetching pictures, deleting the account and signing out. The
 * registrar at the end binds each path to a handler, and the shared access check has filled in
 * request.caller before a handler runs. That caller holds only a copy of the account, so handlers
 * that change it first look up the stored record through signedInAccountOf. Uploaded files live in
 * a temporary folder per server, written by one route and read back by another under the same
 * store id and file name.
 */
#include "devserver/routes_account.h"

#include "devserver/access.h"
#include "devserver/route_json.h"

#include "devserver/routes_auth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace devserver {

namespace {

using routejson::trimmedText;

// 5,242,880 bytes, measured on the whole request body, so the multipart headers and delimiters
// count along with the file.
constexpr qsizetype kMaxUploadBytes = 5 * 1024 * 1024;

// The stored store of a brand id: the demo café or one made later; null when unknown.
Json brandOf(DevServer &server, const std::string &id)
{
    if (id.empty())
        return Json();
    Json &store = server.store();
    if (store["brand"].value("id", std::string()) == id)
        return store["brand"];
    const Json &brands = store["brands"];
    if (brands.is_object() && brands.contains(id))
        return brands.at(id);
    return Json();
}

Json brandSummary(const Json &brand)
{
    // An unknown brand stays null, and a member the brand lacks is given as null. Only id and name
    // are passed on, not the rest of the store's record.
    return brand.is_null() ? Json() : Json{{"id", brand.value("id", Json())}, {"name", brand.value("name", Json())}};
}

// Each server keeps its uploads in a folder of its own, one subfolder per store.
QString uploadsRoot(DevServer &server)
{
    // The map is static, so a folder lasts until the program ends normally, when QTemporaryDir
    // deletes it with its files. The shared pointer lets the hash hold a type that cannot be
    // copied.
    static QHash<DevServer *, std::shared_ptr<QTemporaryDir>> roots;
    auto &root = roots[&server];
    if (!root)
        root = std::make_shared<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("plattera-uploads-XXXXXX")));
    return root->path();
}

// A bare, harmless file name: path parts, leading dots and odd characters go; a unique prefix keeps
// two uploads of the same name apart.
QString storedFileName(const QString &clientName)
{
    // "../my pic.png" becomes "my pic.png" here, "my_pic.png" after the replacement, and is stored
    // as twelve hex digits, "_" and "my_pic.png". A name of dots alone, such as "..", is emptied
    // by the loop and falls back to "upload.bin".
    QString base = QFileInfo(clientName).fileName();
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    // Cut from the left, so that the extension at the end survives.
    base = base.right(80);
    if (base.isEmpty())
        base = QStringLiteral("upload.bin");
    // The result has at most 12 + 1 + 80 = 93 characters and never starts with a dot, which
    // servedUpload would refuse.
    return QUuid::createUuid().toString(QUuid::Id128).left(12) + QLatin1Char('_') + base;
}

// One section of a multipart body. isFile is kept apart from fileName because a file field may
// carry an empty name.
struct Part {
    QByteArray name;
    QByteArray fileName;
    QByteArray data;
    bool isFile = false;
};

QByteArray headerParam(const QByteArray &headers, const QByteArray &param)
{
    // Reads the text between the quotes: from `name="file"` it returns "file". A missing parameter
    // and one without its closing quote both give an empty result.
    const QByteArray key = param + "=\"";
    const qsizetype start = headers.indexOf(key);
    if (start < 0)
        return {};
    const qsizetype from = start + key.size();
    const qsizetype end = headers.indexOf('"', from);
    return end < 0 ? QByteArray() : headers.mid(from, end - from);
}

// Walks the body from delimiter to delimiter. At the top of each round `position` stands on the
// first byte of a delimiter. A request of another content type, or without a boundary, gives no
// parts.
QList<Part> parseMultipart(const Request &request)
{
    QList<Part> parts;
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return parts;
    QByteArray boundary = type.mid(at + 9).trimmed();
    // The boundary may be sent in quotes, which are not part of the delimiter in the body.
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    // The first delimiter may open the body with no line break before it, so it is searched for
    // without the CRLF that later ones need.
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        // "--" straight after a delimiter marks the end of the body.
        if (body.mid(position, 2) == "--")
            break;
        position += 2; // CRLF after the delimiter
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
        if (headersEnd < 0)
            break;
        const QByteArray headers = body.mid(position, headersEnd - position);
        // The CRLF before the next delimiter belongs to the delimiter, not to the data; searching
        // for both together keeps it out of the file. A last part with no delimiter after it is
        // dropped, while the earlier parts are kept.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            break;
        Part part;
        part.name = headerParam(headers, "name");
        part.isFile = headers.contains("filename=\"");
        part.fileName = headerParam(headers, "filename");
        // With headersEnd at 100 and next at 150, the data starts at 104, behind the blank line,
        // and is 46 bytes long.
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts << part;
        // Skips the CRLF, so the next round starts on the delimiter itself.
        position = next + 2;
    }
    return parts;
}

Reply patchProfile(DevServer &server, Request &request)
{
    // Points into the store, so the assignments below change the stored account itself.
    Json *account = signedInAccountOf(server, request);
    if (!account)
        return Reply::error(401, "Unauthorized");
    const Json body = request.json();
    // A body that is no object gives "" here and ends at "Unknown action". Inside the branches the
    // body is therefore an object, which value() needs.
    const std::string action = trimmedText(body, "action");
    if (action == "update") {
        (*account)["full_name"] = trimmedText(body, "full_name");
        (*account)["phone"] = trimmedText(body, "phone");
        // An update replaces all three fields: a name or phone left out becomes "", an avatar that
        // is missing or not a string becomes null.
        const Json avatar = body.value("avatar_url", Json());
        (*account)["avatar_url"] = avatar.is_string() ? avatar : Json();
        return Reply::json(Json{{"success", true}});
    }
    if (action == "leave_store") {
        const std::string own = account->value("own_brand_id", std::string());
        // Leaving means going back to the account's own store, so it needs one, and it must differ
        // from the store the account is in now.
        if (own.empty() || own == account->value("brand_id", std::string()))
            return Reply::error(400, "ไม่สามารถออกจากร้านของคุณเองได้");
        (*account)["brand_id"] = own;
        (*account)["role"] = "owner";
        return Reply::json(Json{{"success", true}, {"requiresRelogin", true}});
    }
    if (action == "accept_invitation" || action == "reject_invitation") {
        const std::string invited = account->value("invited_brand_id", std::string());
        // The invited store has to exist still; an invitation to an unknown one is answered like
        // no invitation.
        if (invited.empty() || brandOf(server, invited).is_null())
            return Reply::error(400, "ไม่พบคำเชิญที่รอการตอบรับ");
        const bool accept = action == "accept_invitation";
        if (accept) {
            (*account)["brand_id"] = invited;
            (*account)["role"] = account->value("invited_role", std::string("staff"));
        }
        // Accepted or rejected, the invitation is used up, so a second answer gets the 400 above.
        // The role has to be read before this. own_brand_id stays, and leave_store relies on it.
        account->erase("invited_brand_id");
        account->erase("invited_role");
        return Reply::json(Json{{"success", true}, {"requiresRelogin", accept}});
    }
    return Reply::error(400, "Unknown action");
}

Reply upload(DevServer &server, Request &request)
{
    if (request.body.size() > kMaxUploadBytes)
        return Reply::json(Json{{"success", false}}, 413);
    const std::string &brandId = request.caller.storeId;
    // The id becomes a folder name, so it must be a single path part: "a/b" has the file name "b"
    // and is refused.
    if (QFileInfo(QString::fromStdString(brandId)).fileName() != QString::fromStdString(brandId))
        return refusal("NO_STORE", "No store for this account");
    const Part *file = nullptr;
    const QList<Part> parts = parseMultipart(request);
    // With several parts named "file" the last one is used. `file` points into `parts`, which must
    // outlive it.
    for (const Part &part : parts)
        if (part.isFile && part.name == "file")
            file = &part;
    if (!file || file->data.isEmpty())
        return Reply::error(400, "file is required");

    // The client's folder and file name never choose where the file goes: the token's store does.
    const QString folder = QDir(uploadsRoot(server)).filePath(QString::fromStdString(brandId));
    QDir().mkpath(folder);
    const QString name = storedFileName(QString::fromUtf8(file->fileName));
    const QString path = QDir(folder).filePath(name);
    // The slash at the end matters: without it, a path in the folder "ab1" would also pass as one
    // in "ab".
    if (!QFileInfo(path).absoluteFilePath().startsWith(QFileInfo(folder).absoluteFilePath() + QLatin1Char('/')))
        return Reply::error(400, "bad file name");
    QFile out(path);
    // A short write counts as a failure too, so a URL is returned only when every byte was
    // accepted.
    if (!out.open(QIODevice::WriteOnly) || out.write(file->data) != file->data.size())
        return Reply::error(500, "the file could not be stored");
    // The path matches the "/uploads/:brand/:name" route, which serves the file back. Both members
    // of the answer hold the full URL.
    const std::string url = server.baseUrl().toString().toStdString() + "/uploads/" + brandId + "/" + name.toStdString();
    return Reply::json(Json{{"success", true}, {"url", url}, {"fileName", url}});
}

Reply servedUpload(DevServer &server, Request &request)
{
    const QString brand = request.params.value(QStringLiteral("brand"));
    const QString name = request.params.value(QStringLiteral("name"));
    // A value with a slash differs from its own file name and is turned away. This and a file that
    // cannot be opened give the same 404.
    if (QFileInfo(brand).fileName() != brand || QFileInfo(name).fileName() != name || name.startsWith(QLatin1Char('.')))
        return Reply::error(404, "not found");
    QFile file(QDir(QDir(uploadsRoot(server)).filePath(brand)).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return Reply::error(404, "not found");
    return Reply::text(file.readAll());
}

} // namespace

// Finds the stored record with the id of the caller's copy; null when nobody is signed in or the
// record is gone. The pointer holds only while the store keeps its shape: adding or erasing
// accounts, or adding a member to the document, can leave it dangling.
Json *signedInAccountOf(DevServer &server, const Request &request)
{
    const Json &account = request.caller.account;
    if (account.is_null())
        return nullptr;
    for (Json &stored : server.store()["accounts"])
        if (stored.value("id", Json()) == account.value("id", Json()))
            return &stored;
    return nullptr;
}

void addMemberships(DevServer &server, const Json &account, Json &profile)
{
    const std::string own = account.value("own_brand_id", std::string());
    // The two own_brand members are added only for an account with a store of its own, while the
    // invited ones are always set, to null when there is no invitation.
    if (!own.empty()) {
        profile["own_brand_id"] = own;
        profile["own_brand"] = brandSummary(brandOf(server, own));
    }
    const Json invited = brandSummary(brandOf(server, account.value("invited_brand_id", std::string())));
    profile["invited_brand"] = invited;
    // The role is shown only together with a known store, so an invitation to an unknown one looks
    // like none.
    profile["invited_role"] = invited.is_null() ? Json() : account.value("invited_role", Json());
}

static RouteRegistrar accountRoutes([](DevServer &server) {
    server.route(QStringLiteral("PATCH"), QStringLiteral("/profile"), Access::account,
                 [&server](Request &request) { return patchProfile(server, request); });
    server.route(QStringLiteral("POST"), QStringLiteral("/upload"), Access::member,
                 [&server](Request &request) { return upload(server, request); });
    // Uploaded pictures are public, as in the hosted storage bucket.
    server.route(QStringLiteral("GET"), QStringLiteral("/uploads/:brand/:name"), Access::anyone,
                 [&server](Request &request) { return servedUpload(server, request); });

    // POST "/auth/password" (signed in or with a recovery ticket) is answered with the sign-up calls.

    // The stand-in has no team to wait for: the account is deleted at once, so its sessions end and it
    // signs in no more. The request is kept with the record of the account.
    server.route(QStringLiteral("POST"), QStringLiteral("/account-deletion"), Access::account, [&server](Request &request) {
        const Json *found = signedInAccountOf(server, request);
        if (!found)
            return Reply::error(401, "Unauthorized");
        // A copy: adding the list of requests to the document moves the accounts.
        const Json account = *found;
        const Json body = request.json();
        // On the first deletion this adds the member as null, and the next step makes it a list.
        Json &requests = server.store()["deletion_requests"];
        if (!requests.is_array())
            requests = Json::array();
        const std::string userId = account.value("id", std::string());
        requests.push_back(Json{{"user_id", userId}, {"reason", trimmedText(body, "reason")}, {"account", account}});
        // Looked up only now, after the list of requests was added, because that step can move the
        // accounts.
        Json &accounts = server.store()["accounts"];
        for (auto it = accounts.begin(); it != accounts.end(); ++it)
            if (it->value("id", std::string()) == userId) {
                accounts.erase(it);
                // Erasing invalidates the iterator, so the loop must end here.
                break;
            }
        // Uses the id copied earlier, since the stored account no longer exists.
        endSessionsOfAccount(server, userId);
        return Reply::json(Json{{"success", true},
                                {"message", "ส่งคำขอลบบัญชีเรียบร้อยแล้ว ทีมงานจะดำเนินการภายใน 30 วัน"}});
    });

    // Signing out ends the session of the token it carries, if any: its refresh token with it.
    server.route(QStringLiteral("POST"), QStringLiteral("/auth/logout"), Access::anyone, [&server](Request &request) {
        // The answer is the same whether or not a token came with the request, so signing out
        // again also succeeds.
        endSessionOf(server, request.bearerToken().toStdString());
        return Reply::json(Json{{"success", true}});
    });
});

} // namespace devserver
