#include "ui/symbols.h"

#include "ui/uilogging.h"

#include <algorithm>
#include <iterator>

namespace quillora {
namespace {

struct SymbolGlyph {
    QStringView name;
    char32_t codepoint;
};

// The design's symbol names, sorted, each with the Material Icons glyph that reads
// the same (the Material name follows as a comment). Names with no close match
// take the nearest idea: the letter squares of the code editor languages become
// the code-object glyph.
constexpr SymbolGlyph kSymbols[] = {
    {u"antenna.radiowaves.left.and.right", 0xebba}, // cell_tower
    {u"arrow.down.doc", 0xe2c4}, // file_download
    {u"arrow.down.doc.fill", 0xe2c4}, // file_download
    {u"arrow.down.right.and.arrow.up.left", 0xf1cf}, // close_fullscreen
    {u"arrow.right.circle", 0xeaaa}, // arrow_circle_right
    {u"arrow.triangle.branch", 0xe0b6}, // call_split
    {u"arrow.triangle.merge", 0xe0b3}, // call_merge
    {u"arrow.up.arrow.down", 0xe8d5}, // swap_vert
    {u"arrow.up.circle.fill", 0xf182}, // arrow_circle_up
    {u"arrow.up.left.and.arrow.down.right", 0xf1ce}, // open_in_full
    {u"arrow.up.right", 0xf1e1}, // north_east
    {u"arrow.up.right.square", 0xe89e}, // open_in_new
    {u"atom", 0xea4b}, // science
    {u"backward.end.fill", 0xe045}, // skip_previous
    {u"bell", 0xe7f4}, // notifications
    {u"bolt.fill", 0xea0b}, // bolt
    {u"book", 0xea19}, // menu_book
    {u"books.vertical", 0xe02f}, // library_books
    {u"brain", 0xea4a}, // psychology
    {u"bubble.left.and.bubble.right", 0xe0bf}, // forum
    {u"c.square", 0xead3}, // data_object
    {u"calendar", 0xe935}, // calendar_today
    {u"camera", 0xe412}, // photo_camera
    {u"camera.fill", 0xe412}, // photo_camera
    {u"captions.bubble", 0xe996}, // closed_caption_off
    {u"captions.bubble.fill", 0xe01c}, // closed_caption
    {u"character.bubble", 0xe8e2}, // translate
    {u"character.textbox", 0xe262}, // text_fields
    {u"chart.bar", 0xe26b}, // bar_chart
    {u"chart.line.uptrend.xyaxis", 0xe6e1}, // show_chart
    {u"checkmark", 0xe5ca}, // check
    {u"checkmark.circle", 0xe92d}, // check_circle_outline
    {u"checkmark.circle.fill", 0xe86c}, // check_circle
    {u"chevron.down", 0xe5cf}, // expand_more
    {u"chevron.left", 0xe5cb}, // chevron_left
    {u"chevron.left.forwardslash.chevron.right", 0xe86f}, // code
    {u"chevron.left.slash.chevron.right", 0xe86f}, // code
    {u"chevron.right", 0xe5cc}, // chevron_right
    {u"chevron.up", 0xe5ce}, // expand_less
    {u"chevron.up.circle", 0xe5ce}, // expand_less
    {u"circle", 0xe836}, // radio_button_unchecked
    {u"clock", 0xe8b5}, // schedule
    {u"clock.arrow.circlepath", 0xe889}, // history
    {u"cpu", 0xe322}, // memory
    {u"cup.and.saucer", 0xefef}, // coffee
    {u"cylinder", 0xe1db}, // storage
    {u"doc.on.clipboard", 0xe14f}, // content_paste
    {u"doc.on.clipboard.fill", 0xe14f}, // content_paste
    {u"doc.on.doc", 0xe14d}, // content_copy
    {u"doc.text", 0xe873}, // description
    {u"doc.text.magnifyingglass", 0xe880}, // find_in_page
    {u"ellipsis", 0xe5d3}, // more_horiz
    {u"ellipsis.circle", 0xe5d3}, // more_horiz
    {u"exclamationmark.circle.fill", 0xe000}, // error
    {u"exclamationmark.octagon.fill", 0xe160}, // report
    {u"exclamationmark.triangle", 0xf083}, // warning_amber
    {u"exclamationmark.triangle.fill", 0xe002}, // warning
    {u"film", 0xe02c}, // movie
    {u"film.stack", 0xe04a}, // video_library
    {u"flask", 0xea4b}, // science
    {u"folder", 0xe2c8}, // folder_open
    {u"folder.badge.plus", 0xe2cc}, // create_new_folder
    {u"folder.fill", 0xe2c7}, // folder
    {u"forward.end.fill", 0xe044}, // skip_next
    {u"function", 0xe24a}, // functions
    {u"g.square", 0xead3}, // data_object
    {u"gearshape", 0xe8b8}, // settings
    {u"globe", 0xe894}, // language
    {u"gobackward.10", 0xe059}, // replay_10
    {u"gobackward.5", 0xe05b}, // replay_5
    {u"goforward.10", 0xe056}, // forward_10
    {u"goforward.5", 0xe058}, // forward_5
    {u"hand.draw", 0xe155}, // gesture
    {u"hand.raised", 0xe925}, // pan_tool
    {u"highlighter", 0xe25f}, // highlight
    {u"info.circle", 0xe88f}, // info_outline
    {u"internaldrive", 0xe1db}, // storage
    {u"j.square", 0xeb7c}, // javascript
    {u"keyboard", 0xe312}, // keyboard
    {u"link", 0xe157}, // link
    {u"list.bullet", 0xe241}, // format_list_bulleted
    {u"lock", 0xe897}, // lock
    {u"magnifyingglass", 0xe8b6}, // search
    {u"mic", 0xe029}, // mic
    {u"mic.fill", 0xe029}, // mic
    {u"mic.slash", 0xe02b}, // mic_off
    {u"music.note", 0xe405}, // music_note
    {u"music.note.list", 0xe03d}, // queue_music
    {u"paintbrush", 0xe3ae}, // brush
    {u"pause.fill", 0xe034}, // pause
    {u"pencil", 0xe3c9}, // edit
    {u"pencil.tip.crop.circle", 0xe3c9}, // edit
    {u"photo", 0xe3f4}, // image
    {u"play.circle", 0xe039}, // play_circle_outline
    {u"play.fill", 0xe037}, // play_arrow
    {u"play.rectangle", 0xe63a}, // ondemand_video
    {u"play.rectangle.fill", 0xf06a}, // smart_display
    {u"play.rectangle.on.rectangle", 0xe04a}, // video_library
    {u"play.slash.fill", 0xef6a}, // play_disabled
    {u"plus", 0xe145}, // add
    {u"point.3.connected.trianglepath.dotted", 0xe9f4}, // hub
    {u"questionmark.circle", 0xe8fd}, // help_outline
    {u"quote.bubble", 0xe244}, // format_quote
    {u"quote.bubble.fill", 0xe244}, // format_quote
    {u"r.square", 0xead3}, // data_object
    {u"record.circle", 0xe837}, // radio_button_checked
    {u"rectangle", 0xe3c6}, // crop_square
    {u"rectangle.fill.on.rectangle.fill", 0xe3e0}, // filter_none
    {u"safari", 0xe87a}, // explore
    {u"selection.pin.in.out", 0xef52}, // highlight_alt
    {u"sidebar.right", 0xf114}, // view_sidebar
    {u"sparkles", 0xe65f}, // auto_awesome
    {u"speaker.slash.fill", 0xe04f}, // volume_off
    {u"speaker.wave.1.fill", 0xe04e}, // volume_mute
    {u"speaker.wave.2.fill", 0xe04d}, // volume_down
    {u"speaker.wave.3.fill", 0xe050}, // volume_up
    {u"square.and.arrow.down", 0xf090}, // download
    {u"square.and.arrow.up", 0xe6b8}, // ios_share
    {u"star", 0xe83a}, // star_border
    {u"star.fill", 0xe838}, // star
    {u"stop.circle", 0xef71}, // stop_circle
    {u"stop.circle.fill", 0xef71}, // stop_circle
    {u"stop.fill", 0xe047}, // stop
    {u"swift", 0xead3}, // data_object
    {u"switch.2", 0xe9f6}, // toggle_on
    {u"terminal", 0xeb8e}, // terminal
    {u"text.alignleft", 0xe236}, // format_align_left
    {u"text.book.closed", 0xe865}, // book
    {u"text.bubble", 0xe0cb}, // chat_bubble_outline
    {u"textformat", 0xe165}, // text_format
    {u"timelapse", 0xe422}, // timelapse
    {u"trash", 0xe872}, // delete
    {u"trash.slash", 0xe92b}, // delete_forever
    {u"waveform", 0xe1b8}, // graphic_eq
    {u"waveform.badge.magnifyingglass", 0xf02f}, // manage_search
    {u"xmark", 0xe5cd}, // close
    {u"xmark.circle", 0xe888}, // highlight_off
    {u"xmark.circle.fill", 0xe5c9}, // cancel
    {u"xmark.octagon.fill", 0xe99a}, // dangerous
};

// Shown for a name the table lacks.
constexpr char32_t kUnknownSymbol = 0xe8fd; // help_outline

} // namespace

QString Symbols::fontFamily() { return QStringLiteral("Material Icons"); }

std::optional<char32_t> Symbols::codepoint(QStringView name)
{
    const auto found = std::find_if(std::begin(kSymbols), std::end(kSymbols),
                                    [name](const SymbolGlyph &entry) { return entry.name == name; });
    if (found == std::end(kSymbols))
        return std::nullopt;
    return found->codepoint;
}

QString Symbols::glyph(QStringView name)
{
    auto point = codepoint(name);
    if (!point) {
        qCWarning(lcUi) << "no glyph for the symbol" << name;
        point = kUnknownSymbol;
    }
    const char32_t text[] = {*point};
    return QString::fromUcs4(text, 1);
}

QStringList Symbols::names()
{
    QStringList all;
    for (const SymbolGlyph &entry : kSymbols)
        all.append(entry.name.toString());
    return all;
}

} // namespace quillora
