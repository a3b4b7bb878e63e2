#pragma once

// What the links page tests read of the page's own state: its header's controls and its render
// token. Pages are found through the window (AppTestAccess) or built by the test.

#include "pellio/core/links/library_index.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/segmented_button.h"
#include "pellio/ui/style/styled_button.h"
#include "support/links_page_access.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

namespace pellio {

struct LinksPageTestAccess {
    static QString renew_token(LinksPage* page) { return page->_tokens.renew(); }
    static QComboBox* cat_filter_opt(const LinksPage* page) { return page->cat_filter_opt; }
    static QComboBox* sort_opt(const LinksPage* page) { return page->sort_opt; }
    static QLineEdit* search_entry(const LinksPage* page) { return page->search_entry; }
    static SegmentedButton* toggle(const LinksPage* page) { return page->toggle; }
    static NeonButton* btn_add_link(const LinksPage* page) { return page->btn_add_link; }
    static QLabel* header_label(const LinksPage* page) { return page->header_label; }
    static RoundedFrame* container(const LinksPage* page) { return page->container; }
    static QScrollArea* scroll(const LinksPage* page) { return page->scroll; }
    static const std::optional<QPixmap>& icon_open(const LinksPage* page) { return page->_icon_open; }
    static const std::optional<QPixmap>& icon_edit(const LinksPage* page) { return page->_icon_edit; }
    static const std::optional<QPixmap>& icon_delete(const LinksPage* page) { return page->_icon_delete; }
    // How many links the session's copy in memory holds (none or behind: -1), and whether its
    // folded texts and category order have arrived.
    static int copy_size(const LinksPage* page)
    {
        const LibraryIndex::Rows rows = page->_session->library_index().rows();
        return rows ? static_cast<int>(rows->size()) : -1;
    }
    static bool copy_complete(const LinksPage* page) { return page->_session->library_index().complete(); }
    static const std::optional<std::pair<QString, int>>& action_icon_key(const LinksPage* page)
    {
        return page->_action_icon_key;
    }
};

}  // namespace pellio
