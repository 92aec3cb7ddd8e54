// The role phase views' gallery pages: a corpus analysis and a page that shows a view at a
// reading width.
#pragma once

#include "page_surface.h"
#include "pga_corpus.h"

#include "core/theme/bundled_fonts.h"
#include "data/models/pga_detailed/pga_details_model.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace kestrevan::gallery {

// A document of the analysis corpus the record's tests read.
inline QJsonObject phasesCorpusDocument(const char *name)
{
    return QJsonDocument::fromJson(pgaCorpusBytes(name)).object();
}

inline PGADetailsModel phasesCorpusModel(const char *name)
{
    return PGADetailsModel::fromJson(phasesCorpusDocument(name));
}

// The view at a reading width, scrolled so that `fromBottom` shows its end.
class PhasesViewPage final : public PageSurface {
public:
    // Takes `view` over.
    PhasesViewPage(QWidget *view, bool fromBottom) : m_view(view), m_fromBottom(fromBottom)
    {
        registerBundledFonts();
        m_view->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int width = std::min(960, this->width() - 80);
        const int height = m_view->heightForWidth(width);
        const int top = m_fromBottom ? std::min(40, this->height() - 40 - height) : 40;
        m_view->setGeometry((this->width() - width) / 2, top, width, height);
    }

private:
    QWidget *m_view;
    bool m_fromBottom;
};

} // namespace kestrevan::gallery
