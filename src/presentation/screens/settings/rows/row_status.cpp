#include "presentation/screens/settings/rows/row_status.h"

#include "core/theme/app_text_styles.h"
#include "presentation/screens/settings/widget/result_line.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QVBoxLayout>

namespace kestrevan {

RowStatus::RowStatus(QWidget *parent) : QWidget(parent)
{
    m_result = new ResultLineController(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_text = new StyledText(QString(), {}, this);
    m_text->followStyle(&AppTextStyles::small);
    column->addWidget(m_text);
    auto *line = new ResultLine(m_result, this);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop); // under the text, not centred in the row
    column->addWidget(line);
}

RowStatus::~RowStatus()
{
    // A pending clear must not outlive the row.
    m_result->dispose();
}

} // namespace kestrevan
