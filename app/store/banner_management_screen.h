#pragma once

#include "app/store/banner_rules.h"
#include "app/store/store_admin_page.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace app::store {

// The slideshow pictures of the customers' ordering page ("/banners").
class BannerManagementScreen : public StoreAdminPage {
    Q_OBJECT
public:
    explicit BannerManagementScreen(QWidget *parent = nullptr);

    const std::vector<Json> &banners() const { return _banners; }
    bool isLoading() const { return _loading; }
    int columns() const { return _columns; }

    QCoro::Task<> fetchBannerData();
    QCoro::Task<> _openAddBannerModal(std::optional<Json> initialBannerData = std::nullopt);
    QCoro::Task<> _saveBannerToDatabase(Json body);
    QCoro::Task<> _confirmDeleteBanner(Json banner);
    QCoro::Task<bool> _deleteBanner(QString id);
    // The image server's base address (PLATTERA_IMAGE_BASE_URL).
    static QString imageBase();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _loadSessionAndFetch();
    void render();

    std::vector<Json> _banners;
    bool _loading = true;
    QString _error;
    QString _brandId;
    QString _token;
    int _columns = 0;
    QLabel *_countLine;
    QStackedWidget *_body;
    QWidget *_gridArea;
    QGridLayout *_grid;
    QWidget *_empty;
    QWidget *_loader;
};

// The banner form: picture (cropped 2:1 and uploaded at once) and visibility.
class AddBannerModal : public QWidget {
    Q_OBJECT
public:
    using SaveCallback = std::function<void(Json body)>;
    using DeleteCallback = std::function<QCoro::Task<bool>(QString id)>;

    AddBannerModal(QString brandId, QString token, std::optional<Json> initialBannerData, SaveCallback onSave,
                   DeleteCallback onDelete, QWidget *parent = nullptr);

    bool isUploading() const { return _uploading; }
    const BannerDraft &draft() const { return _draft; }
    bool _hasUnsavedChanges() const;

    QCoro::Task<> _pickAndUploadBanner();
    // Shows the processed picture and uploads it; its name is taken only when the upload succeeded.
    QCoro::Task<> _uploadBanner(QByteArray bytes, QString fileName);
    // The save button: false when the form stays open.
    bool save();
    QCoro::Task<> _requestClose();
    QCoro::Task<> _confirmDelete();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    QString _brandId;
    QString _token;
    std::optional<Json> _initial;
    SaveCallback _onSave;
    DeleteCallback _onDelete;
    BannerDraft _draft;
    std::optional<QByteArray> _picked;
    bool _uploading = false;
    bool _saved = false; // the form hands its banner over once
    QStackedWidget *_picture;
    QLabel *_pickedView;
    QWidget *_storedView = nullptr;
    QWidget *_changeTag;
    QWidget *_veil;
    QLabel *_visibilityLabel;
    QCheckBox *_visibility;
    QPushButton *_saveButton;
};

} // namespace app::store
