# One precompiled header per kind of target keeps a clean build short on two cores.
set(PLATTERA_PCH_HEADERS
  <QtCore/QtCore>
  <QtGui/QtGui>
  <QtWidgets/QtWidgets>
  <QtNetwork/QtNetwork>
  <nlohmann/json.hpp>
  <qcoro/qcorotask.h>
  <string>
  <vector>
  <functional>
  <memory>)

function(plattera_use_pch target)
  target_precompile_headers(${target} PRIVATE ${PLATTERA_PCH_HEADERS})
endfunction()
