#include "app/kit/name_length.h"

#include "app/core/text_cut.h"

#include <QLineEdit>
#include <QValidator>

namespace app {

namespace {

class CharacterCapValidator : public QValidator {
public:
    CharacterCapValidator(int maxUnits, QObject *parent) : QValidator(parent), _maxUnits(maxUnits) {}

    State validate(QString &input, int &pos) const override
    {
        if (input.size() > _maxUnits) {
            input = cutAtCharacters(input, _maxUnits);
            pos = qMin(pos, int(input.size()));
        }
        return Acceptable;
    }

private:
    int _maxUnits;
};

} // namespace

void capNameLength(QLineEdit *field, int maxUnits)
{
    // The line edit's own cap would cut first, through a cluster, before any validator saw the text.
    field->setMaxLength(32767);
    field->setValidator(new CharacterCapValidator(maxUnits, field));
}

} // namespace app
