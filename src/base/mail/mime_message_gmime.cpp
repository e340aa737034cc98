// E-mail building with GMime (see mail_module.h).
#include "base/mail/mail_transport.h"

#include <QRegularExpression>
// glib names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")
#include <memory>
#include <mutex>

namespace cuivrane {
namespace {

// call_once makes g_mime_init run a single time, even when the first calls arrive on several
// threads at once.
void ensure_gmime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Null-tolerant deleter, so a GPtr holding a failed creation releases nothing. Each GPtr drops
// exactly one reference.
struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// Catches CR, LF, U+2028, U+2029 and U+0085, so that header text put into the message cannot span
// lines.
bool has_line_break(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x2028) || c == QChar(0x2029)
            || c == QChar(0x85))
            return true;
    return false;
}

void refuse_line_break(const QString& text, const char* what) {
    if (has_line_break(text))
        throw MimeError(std::string(what) + " contient un saut de ligne : envoi refusé.");
}

// Walks groups recursively, so the members of a named group are listed like plain mailboxes. A
// mailbox with no or blank address is skipped.
void collect_addresses(InternetAddressList* list, QStringList& out) {
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
            const QString text = QString::fromUtf8(addr ? addr : "").trimmed();
            if (!text.isEmpty()) out << text;
        } else if (INTERNET_ADDRESS_IS_GROUP(address)) {
            collect_addresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
        }
    }
}

// Throws MimeError unless at least one mailbox is found and every found address has an '@' neither
// first nor last. For example, "bob@" and "@x" are rejected while "a@b" passes. A list GMime could
// not parse counts as empty.
GPtr<InternetAddressList> parse_list(const QString& text, const char* what) {
    refuse_line_break(text, what);
    ensure_gmime();
    GPtr<InternetAddressList> list(internet_address_list_parse(nullptr, text.trimmed().toUtf8().constData()));
    QStringList found;
    if (list) collect_addresses(list.get(), found);
    for (const QString& address : found)
        if (!address.contains(QLatin1Char('@')) || address.startsWith(QLatin1Char('@')) || address.endsWith(QLatin1Char('@')))
            throw MimeError(std::string(what) + " n’est pas une adresse email valide : « " + address.toStdString() + " ».");
    if (found.isEmpty())
        throw MimeError(std::string(what) + " n’est pas une adresse email valide : « " + text.trimmed().toStdString()
                        + " ».");
    return list;
}

// Returns a new reference that the caller owns, as the GPtr wrappers in gmime_build_message take
// it.
GMimeObject* text_part(const char* subtype, const QString& text) {
    // UTF-8 as it stands: set_text would re-encode to the narrowest charset.
    GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
    const QByteArray bytes = text.toUtf8();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    // The stream and wrapper GPtrs drop only this function's references once the content is
    // attached to the part.
    GPtr<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part), content.get());
    g_mime_text_part_set_charset(part, "utf-8");
    // Non-ASCII text gets whichever encoding GMime rates best under a 7-bit constraint, and pure
    // ASCII can stay as it is.
    g_mime_part_set_content_encoding(
        GMIME_PART(part), g_mime_part_get_best_content_encoding(GMIME_PART(part), GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(part);
}

GMimeObject* attachment_part(const MailAttachment& attachment) {
    const QString type = normalized_media_type(attachment.media_type);
    const int slash = type.indexOf(QLatin1Char('/'));
    GMimePart* part =
        g_mime_part_new_with_type(type.left(slash).toUtf8().constData(), type.mid(slash + 1).toUtf8().constData());
    QString name = attachment.file_name;
    // Line-break characters in the file name become spaces, so the name stays on its header line.
    name.replace(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}\\x{85}]")), QStringLiteral(" "));
    if (!name.trimmed().isEmpty()) {
        g_mime_part_set_filename(part, name.toUtf8().constData());
        // A non-ASCII name goes out as UTF-8 rather than the narrowest legacy charset.
        GMimeParamList* lists[] = {
            g_mime_content_disposition_get_parameters(g_mime_object_get_content_disposition(GMIME_OBJECT(part))),
            g_mime_content_type_get_parameters(g_mime_object_get_content_type(GMIME_OBJECT(part)))};
        for (GMimeParamList* list : lists) {
            for (const char* key : {"filename", "name"})
                if (GMimeParam* param = list ? g_mime_param_list_get_parameter(list, key) : nullptr)
                    g_mime_param_set_charset(param, "UTF-8");
        }
    } else {
        // Without a file name, the attachment disposition is set here directly.
        g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    }
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(attachment.content.constData(),
                                                               static_cast<size_t>(attachment.content.size())));
    GPtr<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    // Attachment bytes always go out as Base64, whatever their content.
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

// Gives the text after the last '@' for the Message-ID. With no '@' or an empty domain, a fixed
// fallback domain is used.
QString domain_of(const QString& address) {
    const int at = address.lastIndexOf(QLatin1Char('@'));
    const QString domain = at >= 0 ? address.mid(at + 1).trimmed() : QString();
    return domain.isEmpty() ? QStringLiteral("cuivrane.local") : domain;
}

}  // namespace

QStringList gmime_mail_addresses(const QString& list) {
    GPtr<InternetAddressList> parsed = parse_list(list, "L’adresse");
    QStringList out;
    collect_addresses(parsed.get(), out);
    return out;
}

// Subject, sender and recipients are checked first, so any MimeError is thrown before a message
// object exists.
QByteArray gmime_build_message(const MailMessage& message) {
    ensure_gmime();
    refuse_line_break(message.subject, "Le sujet");
    GPtr<InternetAddressList> from = parse_list(message.from, "L’adresse de l’expéditeur");
    GPtr<InternetAddressList> to = parse_list(message.to, "L’adresse du destinataire");

    GPtr<GMimeMessage> mime(g_mime_message_new(TRUE));
    // The parsed addresses are appended into the message's own From and To lists. The GPtrs
    // release the parsed lists afterwards.
    internet_address_list_append(g_mime_message_get_from(mime.get()), from.get());
    internet_address_list_append(g_mime_message_get_to(mime.get()), to.get());
    g_mime_message_set_subject(mime.get(), message.subject.toUtf8().constData(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(mime.get(), now);
    g_date_time_unref(now);
    QStringList sender;
    collect_addresses(from.get(), sender);
    // The Message-ID uses the domain of the first sender address. The string GMime returns is
    // freed right after being set.
    char* id = g_mime_utils_generate_message_id(domain_of(sender.value(0)).toUtf8().constData());
    g_mime_message_set_message_id(mime.get(), id);
    g_free(id);

    GPtr<GMimeMultipart> alternative(g_mime_multipart_new_with_subtype("alternative"));
    GPtr<GMimeObject> plain(text_part("plain", message.text_body));
    GPtr<GMimeObject> html(text_part("html", message.html_body));
    // Plain comes first and HTML last, the order multipart/alternative uses from least to most
    // preferred.
    g_mime_multipart_add(alternative.get(), plain.get());
    g_mime_multipart_add(alternative.get(), html.get());

    if (message.attachments.isEmpty()) {
        g_mime_message_set_mime_part(mime.get(), GMIME_OBJECT(alternative.get()));
    } else {
        // With attachments, the alternative part becomes the first child of a multipart/mixed,
        // followed by each attachment in order.
        GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(alternative.get()));
        for (const MailAttachment& attachment : message.attachments) {
            GPtr<GMimeObject> part(attachment_part(attachment));
            g_mime_multipart_add(mixed.get(), part.get());
        }
        g_mime_message_set_mime_part(mime.get(), GMIME_OBJECT(mixed.get()));
    }

    GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
    // DOS newlines give CRLF line endings throughout, as SMTP transfer requires.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(mime.get()), options, out.get());
    g_mime_format_options_free(options);
    if (written < 0) throw MimeError("Impossible de construire le message email.");
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    // The stream owns the byte array, so the bytes are copied into the QByteArray before the
    // stream is released.
    return QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<int>(bytes->len));
}

}  // namespace cuivrane

