/*
 * Keeps the list of topping groups in memory and exchanges it with the back end over one address,
 * GET to load and POST to save or delete. Entries are found by a local key, not by id, because a
 * save replaces a temporary id with a stored one. The saving flag and the saveEnded signal make
 * save and remove of the same group take turns. The list can change or the object can go during
 * any wait, so the coroutines check both again afterwards.
 */
#include "app/catalogue/topping_groups.h"

#include "app/catalogue/product_upload.h"
#include "app/catalogue/topping_group_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_http.h"
#include "app/session/api_service.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace app::catalogue {

namespace {

QString toppingsUrl()
{
    return ApiService::baseUrl() + QStringLiteral("/toppings");
}

// Throws when there is no token: save and remove catch that and report it in their outcome, while
// fetch lets it reach its caller.
QCoro::Task<QString> currentToken()
{
    const std::optional<QString> token = co_await inventoryToken();
    if (!token)
        throw CatalogueError(QStringLiteral("ไม่พบเซสชัน กรุณาเข้าสู่ระบบใหม่"));
    co_return *token;
}

} // namespace

ToppingGroups::ToppingGroups(QObject *parent) : QObject(parent) {}

// The pointer leads into the vector, so it must not be held across a co_await or a call that adds
// or removes entries; look the key up again instead.
ToppingGroups::Entry *ToppingGroups::find(int key)
{
    for (Entry &entry : _entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

bool ToppingGroups::anyDirty() const
{
    for (const Entry &entry : _entries)
        if (entry.dirty)
            return true;
    return false;
}

QCoro::Task<> ToppingGroups::fetch()
{
    QPointer<ToppingGroups> self(this);
    const QString token = co_await currentToken();
    const InventoryReply reply = co_await sendInventoryRequest("GET", toppingsUrl(), token);
    if (!reply.accepted())
        throw CatalogueError(reply.errorOr(QStringLiteral("โหลดท็อปปิ้งไม่สำเร็จ")));
    if (!self)
        co_return;
    // Reached only after an accepted reply, so a failed load leaves the old list in place.
    // Numbering carries on from _nextKey, so a key from before the reload matches none of the new
    // entries.
    _entries.clear();
    const Json &groups = jsonMember(reply.body, "groups");
    if (groups.is_array())
        for (const Json &group : groups)
            _entries.push_back(Entry{_nextKey++, group});
}

int ToppingGroups::add(qint64 nowMs)
{
    const int key = _nextKey++;
    _entries.push_back(Entry{key, toppings::newGroup(nowMs), true});
    return key;
}

void ToppingGroups::markDirty(int key)
{
    if (Entry *entry = find(key))
        entry->dirty = true;
}

QCoro::Task<ToppingGroups::SaveOutcome> ToppingGroups::save(int key)
{
    QPointer<ToppingGroups> self(this);
    SaveOutcome outcome;
    // One save of a group at a time: the next one is sent with the id the first one brought back.
    while (self && find(key) && find(key)->saving)
        co_await qCoro(this, &ToppingGroups::saveEnded);
    if (!self || !find(key)) {
        outcome.error = QStringLiteral("กลุ่มนี้ถูกลบไปแล้ว");
        co_return outcome;
    }
    // Nothing suspends between the check above and this line, so two waiting saves cannot both
    // pass; the second sees the flag and waits again.
    find(key)->saving = true;
    const Json body{{"action", "upsert_group"}, {"group", toppings::upsertBody(find(key)->group)}};
    // A copy of the group as sent, compared with the entry once the reply is in to detect edits
    // made meanwhile.
    const Json sentGroup = find(key)->group;
    outcome.oldId = jsonText(jsonMember(sentGroup, "id"));
    try {
        const QString token = co_await currentToken();
        const InventoryReply reply = co_await sendInventoryRequest("POST", toppingsUrl(), token, body);
        if (!reply.accepted())
            throw CatalogueError(reply.errorOr(QStringLiteral("บันทึกท็อปปิ้งไม่สำเร็จ")));
        const Json &saved = jsonMember(reply.body, "group");
        if (!saved.is_object() || jsonText(jsonMember(saved, "id")).isEmpty())
            throw CatalogueError(QStringLiteral("ข้อมูลตอบกลับจากเซิร์ฟเวอร์ไม่ถูกต้อง"));
        if (self) {
            if (Entry *entry = find(key)) {
                // Edits made while the save was out stay, and stay unsaved.
                const bool changedMeanwhile = entry->group != sentGroup;
                // The id is taken over even when the group was edited meanwhile, so the next save
                // updates the stored group instead of creating another.
                entry->group["id"] = jsonMember(saved, "id");
                if (!changedMeanwhile)
                    entry->group["choices"] = jsonMember(saved, "choices");
                entry->dirty = changedMeanwhile;
            }
        }
        // The back end has accepted the group by now, so the outcome is ok even if the entry or
        // this object has gone.
        outcome.ok = true;
        outcome.newId = jsonText(jsonMember(saved, "id"));
    } catch (const std::exception &error) {
        outcome.error = QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: "));
    }
    // Runs after success and failure alike. The flag is cleared before the signal because the
    // waiting loops test it again as soon as they wake.
    if (self) {
        if (Entry *entry = find(key))
            entry->saving = false;
        emit saveEnded(key);
    }
    co_return outcome;
}

QCoro::Task<ToppingGroups::RemoveOutcome> ToppingGroups::remove(int key)
{
    QPointer<ToppingGroups> self(this);
    RemoveOutcome outcome;
    // A save still out may yet turn the temporary id into a stored group: delete that one.
    while (self && find(key) && find(key)->saving)
        co_await qCoro(this, &ToppingGroups::saveEnded);
    if (!self || !find(key))
        co_return outcome;
    const QString id = jsonText(jsonMember(find(key)->group, "id"));
    outcome.id = id;
    // A group without a stored id is unknown to the back end, so it skips the request and is only
    // dropped from the list.
    if (!id.isEmpty() && !toppings::isTemporaryId(id)) {
        try {
            const QString token = co_await currentToken();
            const Json body{{"action", "delete_group"}, {"id", id.toStdString()}};
            const InventoryReply reply = co_await sendInventoryRequest("POST", toppingsUrl(), token, body);
            if (!reply.accepted())
                throw CatalogueError(reply.errorOr(QStringLiteral("ลบกลุ่มท็อปปิ้งไม่สำเร็จ")));
        } catch (const std::exception &error) {
            outcome.error = QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: "));
            co_return outcome;
        }
    }
    // Erased by key, since positions may have shifted during the request; if the key is already
    // gone, nothing happens.
    if (self)
        std::erase_if(_entries, [key](const Entry &entry) { return entry.key == key; });
    co_return outcome;
}

} // namespace app::catalogue
