#pragma once
// The text of an article page, cut out of the site's page furniture (share
// buttons, related posts, comments, navigation, media). Every pass is linear
// in the page's length, so a hostile page cannot stall the preview.
#include <QString>

namespace cuivrane::article {

QString _extract_article_content(const QString& page, const QString& base_address);
QString _clean_extracted_content(const QString& fragment);
QString _make_abs_urls(const QString& fragment, const QString& base_address);
// Every img tag, and every figure, picture, iframe and video element.
QString remove_media(const QString& fragment);

}  // namespace cuivrane::article
