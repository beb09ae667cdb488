/*
 * Shows and edits the recipe of one menu item, one size at a time, and holds the dialog in which a
 * single line is entered. The page loads everything into _book, draws itself anew from that state
 * after each change, and sends one size per save. Adding or editing opens RecipeLineDialog, whose
 * finished line comes back as the modal's result and goes through applyLine, which marks the size
 * as unsaved. Changing size or leaving asks about those marks first. The page's calls are
 * coroutines that can outlive it, so after a wait they check a QPointer before touching members.
 */
#include "app/catalogue/recipe_screen.h"

#include "app/catalogue/master_icons.h"
#include "app/catalogue/master_widgets.h"
#include "app/catalogue/recipe_api.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/ingredient_records.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_widgets.h"
#include "app/inventory/stock_api.h"
#include "app/kit/app_toast.h"
#include "app/kit/field_error.h"
#include "app/kit/card.h"
#include "app/kit/icon_label.h"
#include "app/kit/list_rows.h"
#include "app/kit/page_navigation.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/shell/shell_icons.h"
#include "app/store/store_admin_page.h"
#include "app/kit/scan_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app::catalogue {

using theme::AppColors;
using ingredients::_unitOptions;

namespace {

// Bare declarations without a selector, because the callers append them to the label's own style.
// QColor::name() writes #rrggbb, so a colour's alpha is not carried over.
QString badgeStyle(const QColor &background, const QColor &text)
{
    return QStringLiteral("background:%1;color:%2;border-radius:8px;padding:2px 8px;font-weight:600;")
        .arg(background.name(), text.name());
}

// Save, discard or (dismissed) stay.
class UnsavedForm : public QWidget {
public:
    // Each way out pops the modal with a word that askUnsaved passes on: "discard" from the left
    // button, "save" from the right one or from Enter. The two words are compared as text by
    // selectSize and requestLeave, so they must change together.
    UnsavedForm()
    {
        setObjectName(QStringLiteral("RecipeUnsavedDialog"));
        pos::PosDialogBody *body = nullptr;
        auto *layout = pos::posDialogFrame(this, QMargins(22, 22, 22, 18), 12, &body);
        layout->addWidget(pos::posDialogHeader(ShellIcons::warningAmber, QStringLiteral("บันทึกการเปลี่ยนแปลง?"),
                                               QStringLiteral("คุณมีการแก้ไขสูตรที่ยังไม่ได้บันทึก"), AppColors::warning));
        QLabel *text = pos::posText(QStringLiteral("ต้องการบันทึกการเปลี่ยนแปลงก่อนออกจากหน้านี้หรือไม่?"), 14, 400,
                                    AppColors::textSecondary);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto *row = new QHBoxLayout;
        QPushButton *discard = catalogueButton(QStringLiteral("ไม่บันทึก"), pos::PosButtonKind::Outline);
        discard->setObjectName(QStringLiteral("RecipeDiscard"));
        QPushButton *save = catalogueButton(QStringLiteral("บันทึกสูตร"), pos::PosButtonKind::Dark);
        save->setObjectName(QStringLiteral("RecipeSaveAndGo"));
        row->addWidget(discard, 1);
        row->addWidget(save, 1);
        layout->addLayout(row);
        connect(discard, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, "discard"); });
        connect(save, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, "save"); });
        body->setOnEnter([this] { ResponsiveModal::pop(this, "save"); });
        save->setFocus();
    }
};

// Gives "save" or "discard". An answer that is not text, as when the dialog is dismissed, becomes
// an empty string, which the callers treat as staying where they are.
QCoro::Task<QString> askUnsaved(QWidget *context)
{
    ResponsiveModalOptions options;
    options.barrierColor = AppColors::black(128);
    ModalBuilder builder = []() -> QWidget * { return new UnsavedForm; };
    const Json answer = co_await showResponsiveModal(std::move(builder), context, 360, options);
    co_return answer.is_string() ? QString::fromStdString(answer.get<std::string>()) : QString();
}

} // namespace

QWidget *openProductRecipeScreen(QWidget *from, QString productId, QString productName, QString picture)
{
    // Held in a QPointer so that the caller gets null, not a dangling pointer, if the page is
    // deleted while it is being opened.
    QPointer<QWidget> page = new ProductRecipeScreen(std::move(productId), std::move(productName), std::move(picture));
    openInventoryPage(from, page);
    return page;
}

// The base class is built before the members, so productName can still be read for the title
// before it is moved into _productName. The column and the save button must exist before _load is
// called at the end, because _load renders at once, before its first wait.
ProductRecipeScreen::ProductRecipeScreen(QString productId, QString productName, QString picture, QWidget *parent)
    : PremiumPageWrapper(QStringLiteral("สูตรวัตถุดิบ"), productName, new QWidget, parent), _productId(std::move(productId)),
      _productName(std::move(productName)), _picture(std::move(picture))
{
    setObjectName(QStringLiteral("ProductRecipeScreen"));
    setFocusPolicy(Qt::StrongFocus);
    // The picture is shown only when an address can be formed from it; otherwise a food icon on a
    // tile of the same 42 pixels takes its place.
    const std::optional<QString> url = recipeImageUrl(_picture, productImageBase());
    if (url) {
        setLeading(productPicture(*url, 42));
    } else {
        auto *food = new IconLabel(MasterIcons::fastfood, 22, AppColors::textMuted);
        food->setTile(AppColors::divider, 42, 12);
        food->setFixedSize(42, 42);
        setLeading(food);
    }
    // The back button takes the same way out as Escape, so both ask about unsaved edits.
    setOnBack([this] { requestLeave(); });

    auto *bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 8, 0, 0);
    QScrollArea *scroll = scrollColumn(_column, 12);
    scroll->setObjectName(QStringLiteral("RecipeBody"));
    bodyLayout->addWidget(scroll);

    // The bar lies outside the scrolled column, so the save button survives each render, which
    // only changes its text and whether it is enabled.
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("RecipeBottomBar"));
    bar->setStyleSheet(QStringLiteral("#RecipeBottomBar{background:white;border-top:1px solid %1;}").arg(AppColors::border.name()));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 10, 24, 12);
    _saveButton = catalogueButton(QString(), pos::PosButtonKind::Dark, 50);
    _saveButton->setObjectName(QStringLiteral("RecipeSave"));
    connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    // The button grows with the window up to 640 pixels; the equal stretches on both sides then
    // keep it centred.
    _saveButton->setMaximumWidth(640);
    barRow->addStretch(1);
    barRow->addWidget(_saveButton, 10);
    barRow->addStretch(1);
    setBottomBar(bar);
    _load();
}

// Runs once from the constructor and again from the retry button of the error card. The first
// render shows the loading text, the second shows either the recipes or the error.
QCoro::Task<> ProductRecipeScreen::_load()
{
    QPointer<ProductRecipeScreen> self(this);
    _loading = true;
    _error.clear();
    render();
    try {
        RecipeLoad load = co_await RecipeApi::load(_productId);
        if (!self)
            co_return;
        // Works on a copy, so that if reading the reply throws, _book keeps what it had. The
        // ingredients are moved out only afterwards, because readRecipes still needs them to name
        // the lines.
        RecipeBook book = _book;
        readRecipes(book, load.recipes, load.ingredients);
        _ingredients = std::move(load.ingredients);
        _units = std::move(load.units);
        _book = std::move(book);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _error = QString::fromUtf8(error.what());
        // Cuts the first "Exception: " out of the message, 11 characters with the space, so
        // "Exception: x" is shown as "x".
        const qsizetype at = _error.indexOf(QStringLiteral("Exception: "));
        if (at >= 0)
            _error.remove(at, 11);
    }
    // Reached after success and after failure alike, so the page cannot stay on the loading text
    // once the call has ended.
    _loading = false;
    render();
    // Key presses go to the focused widget; with the page focused, Escape reaches keyPressEvent
    // right after loading.
    setFocus();
}

// Rebuilds the whole column from _book, _currentSize and the flags _loading, _saving and _error,
// so a method changes the state first and calls this afterwards. Loading comes before the error
// and the error before the recipe; the first that applies ends the drawing. Widgets made here do
// not last beyond the next call, so no pointer to them is kept in a member.
void ProductRecipeScreen::render()
{
    // Each render builds one fresh page; the old one is hidden at once, not left on screen until deleted.
    clearLayout(_column);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("RecipePage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _column->addWidget(page);
    _column->addStretch(1);

    const QString label = recipeSizeLabel(_currentSize);
    _saveButton->setText(_saving ? QStringLiteral("กำลังบันทึก...") : QStringLiteral("บันทึกสูตร ") + label);
    // Disabled during a load or a save, the same two flags that saveSize tests before it starts.
    _saveButton->setEnabled(!_saving && !_loading);
    if (_loading) {
        QLabel *loading = textLabel(QStringLiteral("กำลังโหลดสูตร..."), 14, QFont::Medium, AppColors::textSecondary);
        loading->setAlignment(Qt::AlignCenter);
        column->addSpacing(80);
        column->addWidget(loading);
        return;
    }
    if (!_error.isEmpty()) {
        auto *card = new MessageCard(_error, [this] { _load(); });
        card->setObjectName(QStringLiteral("RecipeLoadError"));
        card->retryButton()->setText(QStringLiteral("ลองใหม่"));
        column->addWidget(card);
        return;
    }

    auto *tabs = new QWidget;
    tabs->setObjectName(QStringLiteral("RecipeSizeTabs"));
    tabs->setStyleSheet(QStringLiteral("#RecipeSizeTabs{background:white;border:1px solid %1;border-radius:14px;}")
                            .arg(AppColors::border.name()));
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(4, 4, 4, 4);
    for (const RecipeSize &size : recipeSizes()) {
        const QString key = QString::fromLatin1(size.key);
        QString text = QString::fromUtf8(size.label);
        // The two marks are independent: a size that is stored on the server and has been edited
        // since shows both the tick and the dot.
        if (_book.saved.contains(key))
            text += QStringLiteral(" ✓");
        if (_book.unsaved.contains(key))
            text += QStringLiteral(" •");
        auto *tab = new QPushButton(text);
        tab->setObjectName(QStringLiteral("RecipeSize_") + key);
        tab->setCursor(Qt::PointingHandCursor);
        const bool current = key == _currentSize;
        tab->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;padding:0 8px;"
                                          "min-height:40px;max-height:40px;font-weight:%3;}"
                                          "QPushButton:hover{background:%4;}")
                               .arg(current ? AppColors::darkTile.name() : QStringLiteral("transparent"),
                                    current ? AppColors::textOnBrand.name() : AppColors::textSecondary.name(),
                                    current ? QStringLiteral("700") : QStringLiteral("500"),
                                    current ? AppColors::darkTile.name() : AppColors::surfaceMuted.name()));
        // The key is captured by value, since the loop variable is gone by the time the tab is
        // clicked.
        connect(tab, &QPushButton::clicked, this, [this, key] { selectSize(key); });
        tabRow->addWidget(tab, 1);
    }
    column->addWidget(tabs);

    // A reference into the book, used only while drawing. The entry exists for each known size, so
    // an empty list here means a recipe without lines.
    const std::vector<Json> &lines = _book.lines[_currentSize];
    auto *heading = new QHBoxLayout;
    heading->addWidget(textLabel(QStringLiteral("วัตถุดิบที่ใช้"), 16, QFont::Bold, AppColors::textPrimary));
    QLabel *count = textLabel(QString::number(lines.size()), 12, QFont::Bold, AppColors::textPrimary);
    count->setStyleSheet(count->styleSheet() + badgeStyle(AppColors::surfaceMuted, AppColors::textPrimary));
    heading->addWidget(count);
    heading->addStretch(1);
    QPushButton *add = headerActionButton(QStringLiteral("เพิ่มวัตถุดิบ"));
    add->setObjectName(QStringLiteral("RecipeAdd"));
    connect(add, &QPushButton::clicked, this, [this] { _addItem(); });
    heading->addWidget(add);
    column->addLayout(heading);

    if (lines.empty()) {
        auto *card = new FormCard;
        card->setObjectName(QStringLiteral("RecipeEmpty"));
        QLabel *text = textLabel(QStringLiteral("ยังไม่มีวัตถุดิบในสูตรขนาด \"") + label + QStringLiteral("\""), 14,
                                 QFont::Normal, AppColors::textSecondary);
        text->setAlignment(Qt::AlignCenter);
        card->column()->addWidget(text);
        QPushButton *here = textButton(QStringLiteral("กดที่นี่เพื่อเพิ่มวัตถุดิบ"), AppColors::brandDark);
        connect(here, &QPushButton::clicked, this, [this] { _addItem(); });
        card->column()->addWidget(here, 0, Qt::AlignHCenter);
        column->addWidget(card);
    }
    // The position in the list is handed to the card as its identity; it stays right because the
    // list is drawn again after each line is put in or removed.
    for (int i = 0; i < int(lines.size()); ++i)
        column->addWidget(lineCard(lines[size_t(i)], i));
}

// Builds the card of one line: name, typed amount and loss on the left, the amount in the base
// unit on the right, then the two buttons. The buttons capture only the index, not the line, so
// the methods they call look the line up again in the current size.
QWidget *ProductRecipeScreen::lineCard(const Json &line, int index)
{
    auto *card = new FormCard;
    card->setObjectName(QStringLiteral("RecipeLine"));
    auto *row = new QHBoxLayout;
    card->column()->addLayout(row);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(jsonText(line, "ingredient_name"), 15, QFont::Medium, AppColors::textPrimary));
    auto *detail = new QHBoxLayout;
    // Only lines made in the dialog carry the entered amount. For 2 typed in a unit with
    // conversion 1000 the card shows "2.0" here and "2000.0" in the badge on the right; a line
    // read from the server shows just the badge.
    const Json &entered = jsonMember(line, "entered_quantity");
    if (!entered.is_null())
        detail->addWidget(textLabel(QStringLiteral("กรอก: ") + recipeNumber(ingredients::_number(entered))
                                        + QLatin1Char(' ') + jsonText(line, "entered_unit"),
                                    12, QFont::Normal, AppColors::textSecondary));
    const double waste = ingredients::_number(jsonMember(line, "waste_percent"));
    // A loss of 0 gets no badge.
    if (waste > 0) {
        QLabel *badge = textLabel(QStringLiteral("สูญเสีย ") + recipeNumber(waste) + QStringLiteral("%"), 11,
                                  QFont::Medium, AppColors::warning);
        badge->setStyleSheet(badge->styleSheet() + badgeStyle(AppColors::orangeSoft, AppColors::warning));
        detail->addWidget(badge);
    }
    detail->addStretch(1);
    texts->addLayout(detail);
    row->addLayout(texts, 1);
    QLabel *base = textLabel(recipeNumber(ingredients::_number(jsonMember(line, "quantity_base"))) + QLatin1Char(' ')
                                 + jsonText(line, "base_unit"),
                             13, QFont::Bold, AppColors::success);
    base->setObjectName(QStringLiteral("RecipeLineBase"));
    base->setStyleSheet(base->styleSheet() + badgeStyle(AppColors::successLight, AppColors::success));
    row->addWidget(base);
    QPushButton *edit = glyphButton(MasterIcons::edit, AppColors::textSecondary, AppColors::surfaceMuted, 36);
    edit->setObjectName(QStringLiteral("RecipeLineEdit"));
    edit->setToolTip(QStringLiteral("แก้ไข"));
    QPushButton *remove = glyphButton(MasterIcons::deleteIcon, AppColors::error, AppColors::surfaceMuted, 36);
    remove->setObjectName(QStringLiteral("RecipeLineRemove"));
    takesNoKeyboard(remove);
    remove->setToolTip(QStringLiteral("ลบ"));
    row->addWidget(edit);
    row->addWidget(remove);
    connect(edit, &QPushButton::clicked, this, [this, index] { _addItem(index); });
    connect(remove, &QPushButton::clicked, this, [this, index] { _confirmDeleteItem(index); });
    return card;
}

// The one place where a line from the dialog enters the book. Index and size both refer to the
// current size, so the caller must make sure that it has not changed since the dialog was opened.
// The mark set here makes selectSize and requestLeave ask before moving on.
void ProductRecipeScreen::applyLine(Json line, std::optional<int> editIndex)
{
    putRecipeLine(_book.lines[_currentSize], std::move(line), editIndex);
    _book.unsaved.insert(_currentSize);
    render();
}

// Adds a line when no index is given and edits the one at the index otherwise. The dialog does not
// touch the book: it returns the finished line as the modal's result, and the book changes only
// after that.
QCoro::Task<> ProductRecipeScreen::_addItem(std::optional<int> editIndex)
{
    if (_ingredients.empty()) {
        AppToast::warning(this, QStringLiteral("กรุณาสร้างวัตถุดิบในหน้าคลังก่อน"));
        co_return;
    }
    QPointer<ProductRecipeScreen> self(this);
    const std::vector<Json> &lines = _book.lines[_currentSize];
    // Copied out of the book, so later changes to the list do not reach the dialog. An index
    // outside the list gives none, and the dialog then opens as for a new line.
    const std::optional<Json> line =
        editIndex && *editIndex >= 0 && *editIndex < int(lines.size()) ? std::optional<Json>(lines[size_t(*editIndex)])
                                                                       : std::nullopt;
    const std::vector<Json> loaded = _ingredients;
    const std::vector<Json> units = _units;
    const QString sizeLabel = recipeSizeLabel(_currentSize);
    const QString size = _currentSize;
    // Captures copies by value and not the page, so the builder does not depend on the page's
    // members.
    ModalBuilder builder = [loaded, units, line, sizeLabel]() -> QWidget * {
        return new RecipeLineDialog(loaded, units, line, sizeLabel);
    };
    ResponsiveModalOptions options;
    options.barrierColor = AppColors::black(128);
    const Json result = co_await showResponsiveModal(std::move(builder), this, 520, options);
    // A cancelled dialog gives no object and changes nothing. The size is compared as well,
    // because applyLine writes to the current one and the line was entered for the size shown in
    // the dialog's heading.
    if (!self || !result.is_object() || size != _currentSize)
        co_return;
    // The index is passed on only if it named a line at the start; otherwise putRecipeLine follows
    // its rule for adding.
    applyLine(result, line ? editIndex : std::nullopt);
}

// Removes a line after asking. The name, label and size are copied before the wait, since the list
// may be different once the answer arrives.
QCoro::Task<> ProductRecipeScreen::_confirmDeleteItem(int index)
{
    std::vector<Json> &lines = _book.lines[_currentSize];
    if (index < 0 || index >= int(lines.size()))
        co_return;
    QPointer<ProductRecipeScreen> self(this);
    const Json &nameValue = jsonMember(lines[size_t(index)], "ingredient_name");
    const QString name = nameValue.is_null() ? QStringLiteral("วัตถุดิบนี้") : jsonText(nameValue);
    const QString label = recipeSizeLabel(_currentSize);
    const QString size = _currentSize;
    const bool yes = co_await store::confirmDialog(
        this, ShellIcons::deleteForever, QStringLiteral("ยืนยันการลบวัตถุดิบ"), QStringLiteral("สูตรขนาด: ") + label,
        QStringLiteral("คุณแน่ใจหรือไม่ที่จะลบ \"") + name + QStringLiteral("\" ออกจากสูตรขนาด ") + label + QStringLiteral("?"),
        QStringLiteral("ยกเลิก"), QStringLiteral("ยืนยันการลบ"), true);
    // A refusal, a closed page or another current size leaves the recipe as it was.
    if (!self || !yes || size != _currentSize)
        co_return;
    // Looked up again and the index tested a second time, because the list could have become
    // shorter while the question was open. Erasing past the end would be undefined behaviour.
    std::vector<Json> &current = _book.lines[size];
    if (index < int(current.size()))
        current.erase(current.begin() + index);
    _book.unsaved.insert(size);
    render();
}

// Saves the size on screen; the result tells whether the server accepted it.
QCoro::Task<bool> ProductRecipeScreen::_save()
{
    co_return co_await saveSize(_currentSize);
}

// Sends one size and returns true only when it was accepted. It returns false without sending
// while a load or another save is running, or when the size has no lines. The key is taken by
// value, so the coroutine keeps its own copy during the wait even if _currentSize changes.
QCoro::Task<bool> ProductRecipeScreen::saveSize(QString key)
{
    if (_saving || _loading)
        co_return false;
    const std::vector<Json> &lines = _book.lines[key];
    if (lines.empty()) {
        AppToast::warning(this, QStringLiteral("สูตรต้องมีวัตถุดิบอย่างน้อย 1 รายการ"));
        co_return false;
    }
    QPointer<ProductRecipeScreen> self(this);
    // Set before rendering, so that the button is already disabled and shows the saving text while
    // the request is under way.
    _saving = true;
    render();
    // The body is built from the book before the wait begins, so it holds the lines and the yield
    // as they are at this moment.
    const std::optional<QString> refused = co_await RecipeApi::save(recipeBody(_productId, key, _book.yields[key], lines));
    // With the page gone there is nothing left to update, but the caller still gets the true
    // outcome.
    if (!self)
        co_return !refused;
    _saving = false;
    if (refused) {
        AppToast::error(this, QString(*refused).remove(QStringLiteral("Exception: ")));
    } else {
        // Only this size is saved: the marks of the others stay.
        _book.saved.insert(key);
        _book.unsaved.remove(key);
        AppToast::success(this, QStringLiteral("บันทึกสูตร") + recipeSizeLabel(key) + QStringLiteral("เรียบร้อยแล้ว"));
    }
    render();
    co_return !refused;
}

// Changes the visible size, asking first if the current one has unsaved edits. A click on the
// current tab or during a save does nothing. The key is a copy, because render replaces the tab
// whose click handed it over.
QCoro::Task<> ProductRecipeScreen::selectSize(QString key)
{
    if (key == _currentSize || _saving)
        co_return;
    QPointer<ProductRecipeScreen> self(this);
    if (_book.unsaved.contains(_currentSize)) {
        const QString answer = co_await askUnsaved(this);
        // An empty answer means the question was dismissed, and the size on screen stays.
        if (!self || answer.isEmpty())
            co_return;
        if (answer == QLatin1String("save"))
            co_await _save();
        // Saving waits too, so the page has to be checked a second time.
        if (!self)
            co_return;
    }
    _currentSize = key;
    render();
}

// The way out for both the back button and Escape. It does nothing during a save. Without unsaved
// edits in any size the page closes at once; otherwise it asks once for all sizes together, where
// selectSize looks only at the current one.
QCoro::Task<> ProductRecipeScreen::requestLeave()
{
    if (_saving)
        co_return;
    QPointer<ProductRecipeScreen> self(this);
    if (!_book.hasUnsaved()) {
        emit leaving();
        closeCurrentPage(this);
        co_return;
    }
    const QString answer = co_await askUnsaved(this);
    if (!self || answer.isEmpty())
        co_return;
    if (answer == QLatin1String("save")) {
        // Every size with unsaved edits, the current one first; one refusal keeps the page open.
        QStringList sizes{_currentSize};
        // With "special" on screen the order becomes special, normal, jumbo. The current size is
        // left out of the loop so that it is not listed twice.
        for (const RecipeSize &size : recipeSizes())
            if (QString::fromLatin1(size.key) != _currentSize)
                sizes << QString::fromLatin1(size.key);
        for (const QString &size : sizes) {
            if (!_book.unsaved.contains(size))
                continue;
            // The saves run one after another, because saveSize refuses to start while _saving is
            // set. Sizes accepted before a refusal lose their marks, so the next attempt sends
            // only the remaining ones.
            const bool saved = co_await saveSize(size);
            if (!self || !saved)
                co_return;
        }
    }
    // Emitted before closing, while the page still exists for those who listen.
    emit leaving();
    closeCurrentPage(this);
}

void ProductRecipeScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted here, so the key does not travel on to the parent widget.
        event->accept();
        requestLeave();
        return;
    }
    PremiumPageWrapper::keyPressEvent(event);
}

// Builds the form for a new line, or for the given one when line is set. It keeps its own copies
// of the ingredients and units. The signals are connected before the two lists are filled, since
// the label of the quantity field gets its text from the unit list's signal.
RecipeLineDialog::RecipeLineDialog(std::vector<Json> ingredients, std::vector<Json> units, std::optional<Json> line,
                                   QString sizeLabel, QWidget *parent)
    : QWidget(parent), _loaded(std::move(ingredients)), _units(std::move(units))
{
    setObjectName(QStringLiteral("RecipeLineDialog"));
    // Chosen before the lists are filled: rebuildIngredients looks for this ingredient to select
    // it, and rebuildUnits takes the units from it.
    _current = ingredientForLine(_loaded, line);
    pos::PosDialogBody *body = nullptr;
    auto *layout = pos::posDialogFrame(this, QMargins(22, 20, 22, 18), 10, &body);
    layout->addWidget(pos::posDialogHeader(MasterIcons::eco,
                                           line ? QStringLiteral("แก้ไขวัตถุดิบในสูตร") : QStringLiteral("เพิ่มวัตถุดิบในสูตร"),
                                           QStringLiteral("สูตรขนาด: ") + sizeLabel, AppColors::success));
    layout->addWidget(fieldLabel(QStringLiteral("เลือกวัตถุดิบ")));
    _search = new QLineEdit;
    typeScansInto(_search);
    _search->setObjectName(QStringLiteral("RecipeIngredientSearch"));
    _search->setPlaceholderText(QStringLiteral("ค้นหาวัตถุดิบ..."));
    _search->setMinimumHeight(40);
    layout->addWidget(_search);
    _ingredient = new QComboBox;
    _ingredient->setObjectName(QStringLiteral("RecipeIngredient"));
    _ingredient->setMinimumHeight(40);
    layout->addWidget(_ingredient);
    layout->addWidget(fieldLabel(QStringLiteral("หน่วยที่ใช้ในสูตร")));
    _unit = new QComboBox;
    _unit->setObjectName(QStringLiteral("RecipeUnit"));
    _unit->setMinimumHeight(40);
    layout->addWidget(_unit);

    auto *numbers = new QHBoxLayout;
    auto *quantityColumn = new QVBoxLayout;
    _quantityLabel = fieldLabel(QString());
    quantityColumn->addWidget(_quantityLabel);
    // An edited line shows the amount as it was typed. A line read from the server has none, so
    // its base quantity is shown instead: 2000 appears as "2000.0".
    const Json entered = line ? jsonMember(*line, "entered_quantity") : Json();
    _quantity = new QLineEdit(!line ? QString()
                                    : recipeNumber(ingredients::_number(
                                          entered.is_null() ? jsonMember(*line, "quantity_base") : entered)));
    _quantity->setObjectName(QStringLiteral("RecipeQuantity"));
    _quantity->setPlaceholderText(QStringLiteral("0"));
    _quantity->setMinimumHeight(40);
    quantityColumn->addWidget(_quantity);
    _quantityError = fieldErrorLabel(QStringLiteral("RecipeQuantityError"));
    quantityColumn->addWidget(_quantityError);
    quantityColumn->addStretch(1);
    numbers->addLayout(quantityColumn, 6);
    auto *wasteColumn = new QVBoxLayout;
    wasteColumn->addWidget(fieldLabel(QStringLiteral("สูญเสีย (%)")));
    _waste = new QLineEdit(line ? recipeNumber(ingredients::_number(jsonMember(*line, "waste_percent"))) : QStringLiteral("0"));
    _waste->setObjectName(QStringLiteral("RecipeWaste"));
    _waste->setPlaceholderText(QStringLiteral("0"));
    _waste->setMinimumHeight(40);
    wasteColumn->addWidget(_waste);
    _wasteError = fieldErrorLabel(QStringLiteral("RecipeWasteError"));
    wasteColumn->addWidget(_wasteError);
    wasteColumn->addStretch(1);
    numbers->addLayout(wasteColumn, 4);
    layout->addLayout(numbers);
    QLabel *note = textLabel(QStringLiteral("* ระบบจะคำนวณและตัดสต็อกหน่วยหลักให้อัตโนมัติตามอัตราแปลง"), 12,
                             QFont::Normal, AppColors::textMuted);
    note->setWordWrap(true);
    layout->addWidget(note);
    _error = textLabel(QString(), 12, QFont::Medium, AppColors::error);
    _error->setObjectName(QStringLiteral("RecipeLineError"));
    _error->setWordWrap(true);
    _error->hide();
    layout->addWidget(_error);

    auto *buttons = new QHBoxLayout;
    QPushButton *cancel = catalogueButton(QStringLiteral("ยกเลิก"), pos::PosButtonKind::Outline);
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    QPushButton *ok = catalogueButton(line ? QStringLiteral("บันทึกแก้ไข") : QStringLiteral("เพิ่มในสูตร"),
                                     pos::PosButtonKind::Green);
    ok->setObjectName(QStringLiteral("RecipeLineConfirm"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(ok, 1);
    layout->addLayout(buttons);
    // Enter in the dialog does the same as the confirm button.
    body->setOnEnter([this] { confirm(); });

    // Each start begins the 350 ms anew, so typing several letters quickly leads to one search
    // after the last of them and not one per letter.
    _searchTimer = new QTimer(this);
    _searchTimer->setSingleShot(true);
    _searchTimer->setInterval(350);
    connect(_searchTimer, &QTimer::timeout, this, [this] { searchNow(); });
    // The ingredients already at hand are filtered at once, and the server is asked only after the
    // pause. Blank text starts no search; a timer still running from earlier is harmless, as
    // searchNow returns on blank text.
    connect(_search, &QLineEdit::textChanged, this, [this] {
        rebuildIngredients();
        if (!_search->text().trimmed().isEmpty())
            _searchTimer->start();
    });
    // activated fires only when the user picks an entry, not when rebuildIngredients sets the
    // index, so the two do not call each other. A new ingredient has other units, hence the
    // rebuild without a wanted unit.
    connect(_ingredient, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(_shown.size())) {
            _current = _shown[size_t(index)];
            rebuildUnits(std::nullopt);
        }
    });
    // Keeps the unit symbol in the quantity label in step with the choice. The message line is
    // hidden as well, since a complaint about the former unit's conversion no longer applies.
    connect(_unit, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString symbol = index >= 0 && index < int(_options.size()) ? jsonText(_options[size_t(index)], "symbol")
                                                                           : QString();
        _quantityLabel->setText(QStringLiteral("ปริมาณ (") + symbol + QStringLiteral(")"));
        _error->hide();
    });
    // Ingredients first, then units: the unit options depend on _current, which the first call may
    // still set. The second call also selects the unit the line was entered in.
    rebuildIngredients();
    rebuildUnits(line ? std::optional<QString>(jsonText(*line, "entered_unit_id")) : std::nullopt);
    // Waits for the next turn of the event loop, after the constructor has finished. Editing
    // starts in the quantity, adding starts in the search.
    QTimer::singleShot(0, this, [self = QPointer<RecipeLineDialog>(this), editing = bool(line)] {
        if (self)
            (editing ? self->_quantity : self->_search)->setFocus();
    });
}

QString RecipeLineDialog::chosenIngredientId() const
{
    return _current ? jsonText(*_current, "id") : QString();
}

// Setting the text fires textChanged, so this filters and starts the delayed search just as typing
// does.
void RecipeLineDialog::setSearchText(const QString &text)
{
    _search->setText(text);
}

// Asks the server for ingredients beyond those loaded and adds them to _found, which grows for as
// long as the dialog is open. A failure is shown in the message line and leaves the lists as they
// are.
QCoro::Task<> RecipeLineDialog::searchNow()
{
    const QString text = _search->text().trimmed();
    if (text.isEmpty())
        co_return;
    QPointer<RecipeLineDialog> self(this);
    try {
        std::vector<Json> found = co_await RecipeApi::search(text);
        // A reply is used only if the search field still holds the text it was asked for; an
        // answer to an earlier text is dropped.
        if (!self || _search->text().trimmed() != text)
            co_return;
        // Repeated finds may pile up here; offeredIngredients lets each id through once.
        for (Json &ingredient : found)
            _found.push_back(std::move(ingredient));
        rebuildIngredients();
    } catch (const std::exception &error) {
        if (self) {
            _error->setText(inventoryErrorMessage(error));
            _error->show();
        }
    }
}

// Fills the ingredient box with the offered ingredients whose name or sku contains the search
// text, ignoring case. _shown holds the same entries in the same order, so a position in the box
// is also a position in _shown; the two must be filled together.
void RecipeLineDialog::rebuildIngredients()
{
    const QString query = _search->text().trimmed().toLower();
    _shown.clear();
    for (const Json &ingredient : offeredIngredients(_loaded, _found, _current))
        if (query.isEmpty() || jsonText(ingredient, "name").toLower().contains(query)
            || jsonText(ingredient, "sku").toLower().contains(query))
            _shown.push_back(ingredient);
    _ingredient->clear();
    int currentIndex = -1;
    for (int i = 0; i < int(_shown.size()); ++i) {
        const QString name = jsonText(_shown[size_t(i)], "name");
        // A nameless ingredient still gets an entry with a general word, since leaving it out
        // would shift the positions against _shown.
        _ingredient->addItem(name.isEmpty() ? QStringLiteral("วัตถุดิบ") : name);
        if (_current && jsonMember(_shown[size_t(i)], "id") == jsonMember(*_current, "id"))
            currentIndex = i;
    }
    // The chosen ingredient stays chosen while it is listed; a search that hides it takes the first match.
    if (currentIndex < 0 && !_shown.empty()) {
        currentIndex = 0;
        _current = _shown.front();
        // The ingredient has changed here, so its units have to follow, or the unit box would
        // offer those of the former one.
        rebuildUnits(std::nullopt);
    }
    _ingredient->setCurrentIndex(currentIndex);
}

// Fills the unit box for the current ingredient and selects the unit with the given id, or the
// first one when no id is given or none matches. _options runs parallel to the entries of the box.
void RecipeLineDialog::rebuildUnits(const std::optional<QString> &unitId)
{
    _options = _current ? _unitOptions(*_current, _units) : std::vector<Json>();
    // An empty combo box selects its first entry as soon as one is added and would signal that
    // halfway through the filling. The signals stay off until the list is complete.
    _unit->blockSignals(true);
    _unit->clear();
    int chosen = 0;
    for (int i = 0; i < int(_options.size()); ++i) {
        const Json &option = _options[size_t(i)];
        _unit->addItem(jsonText(option, "name") + QStringLiteral(" (") + jsonText(option, "symbol") + QStringLiteral(")"));
        if (unitId && jsonText(option, "id") == *unitId)
            chosen = i;
    }
    _unit->blockSignals(false);
    _unit->setCurrentIndex(_options.empty() ? -1 : chosen);
    // setCurrentIndex is silent when the index does not change, for example when the first unit is
    // wanted and is already selected. Sent by hand, the signal updates the quantity label in that
    // case too.
    emit _unit->currentIndexChanged(_unit->currentIndex());
}

std::optional<Json> RecipeLineDialog::chosenIngredient() const
{
    return _current;
}

std::optional<Json> RecipeLineDialog::chosenOption() const
{
    // The index is -1 when the ingredient has no units; confirm then gets none.
    const int index = _unit->currentIndex();
    if (index < 0 || index >= int(_options.size()))
        return std::nullopt;
    return _options[size_t(index)];
}

// Turns the inputs into a line and closes the dialog with it. Without an ingredient or a unit it
// does nothing; with a refused input the dialog stays open and shows the reasons.
void RecipeLineDialog::confirm()
{
    const std::optional<Json> ingredient = chosenIngredient();
    const std::optional<Json> option = chosenOption();
    if (!ingredient || !option)
        return;
    const RecipeLineResult result = recipeLineFromDialog(*ingredient, *option, _quantity->text(), _waste->text());
    // recipeLineFromDialog reports an accepted field as empty text, while showFieldError is given
    // an optional, so empty becomes none.
    const auto reason = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    showFieldError(_quantityError, reason(result.quantityError));
    showFieldError(_wasteError, reason(result.wasteError));
    if (!result.line) {
        _error->setText(result.error);
        _error->setVisible(!result.error.isEmpty());
        // The cursor goes to the first refused field, the quantity before the loss. If only the
        // unit is to blame, the focus is left where it is.
        if (!result.quantityError.isEmpty())
            _quantity->setFocus();
        else if (!result.wasteError.isEmpty())
            _waste->setFocus();
        return;
    }
    // The line travels as the modal's result to _addItem, which puts it in the book.
    ResponsiveModal::pop(this, *result.line);
}

} // namespace app::catalogue
