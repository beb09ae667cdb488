# Precompiled headers: only the headers that most files really include. Whole-module headers
# (<QtWidgets>, <QtNetwork>) made each Debug header about 390 MB, loaded by every compiled file.
set(PLATTERA_PCH_HEADERS
  <QObject>
  <QString>
  <QStringList>
  <QList>
  <QHash>
  <QVariant>
  <QDebug>
  <QPointer>
  <QDateTime>
  <QUrl>
  <QTimer>
  <QDir>
  <QFile>
  <QColor>
  <QWidget>
  <QPainter>
  <QLabel>
  <QBoxLayout>
  <QPushButton>
  <nlohmann/json.hpp>
  <qcoro/qcorotask.h>
  <functional>
  <memory>
  <optional>
  <string>
  <vector>)

# Off by default: measured on this project, a file compiled with the header cost as much processor time
# as without it (the 180 MB header is mapped in by every compile), and it keeps ccache from being cheap.
option(PLATTERA_PCH "Compile with precompiled headers" OFF)

function(plattera_use_pch target)
  if(PLATTERA_PCH)
    target_precompile_headers(${target} PRIVATE ${PLATTERA_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

function(plattera_reuse_pch target from)
  if(PLATTERA_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
