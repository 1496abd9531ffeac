/*
 * Draws a label whose link markup is replaced by coloured text, and turns clicks on that text into
 * calls of the link action. With links on, each mesh build finds the links in the raw text, draws
 * the display text, maps every link to a range of vertices and turns that range into boxes.
 * OnPointerClick and LinkPoint only read the boxes in m_HrefInfos, so they answer for the last
 * mesh built with links on. Such a build also schedules a relayout of the parent rectangle at the
 * end of the frame.
 */
#include "platform/ui/LinkText.h"

#include <algorithm>

#include "platform/engine/Awaitables.h"
#include "platform/ui/LayoutGroup.h"

namespace platform::ui {
namespace linkmarkup {
namespace {

constexpr std::string_view kOpen = "<a i=";
constexpr std::string_view kClose = "</a>";

// The end of a link id starting at `at`: the first '>' or white space (any
// Unicode white space, the full-width space too), or the text's end.
std::size_t IdEnd(std::string_view text, std::size_t at) {
    // Steps by whole UTF-8 characters, sized from the lead byte, so that multi-byte white space is
    // recognised; a cut-off last character can step past the end, hence the min below.
    while (at < text.size()) {
        const auto b = static_cast<unsigned char>(text[at]);
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
        const std::u32string c = DecodeUtf8(text.substr(at, n));
        if (c.size() == 1 && (c[0] == U'>' || IsWhiteSpace(c[0])))
            break;
        at += n;
    }
    return std::min(at, text.size());
}

// The visible length of a text appended piece by piece: white space dropped,
// then "<...>" tags removed left to right, as on the whole text at once. A
// '<' still open is rescanned when more text comes (every decorated link
// closes it soon, so rescans stay short).
class VisibleCounter {
public:
    void Append(std::u32string_view text) {
        for (const char32_t c : text) {
            if (!IsWhiteSpace(c))
                stripped_.push_back(c);
        }
        while (pos_ < stripped_.size()) {
            if (stripped_[pos_] == U'<') {
                const std::size_t close = stripped_.find(U'>', pos_ + 1);
                if (close == std::u32string::npos)
                    break;
                pos_ = close + 1;
            } else {
                ++count_;
                ++pos_;
            }
        }
    }
    // An unclosed '<' and what follows it count as visible until a '>' arrives: after "a<b" the
    // result is 3, and appending ">c" makes it 2.
    int Visible() const { return static_cast<int>(count_ + (stripped_.size() - pos_)); }

private:
    std::u32string stripped_;
    std::size_t pos_ = 0;    // scanned up to here
    std::size_t count_ = 0;  // visible characters before pos_
};

// Characters of `text` inside "<...>" tags (no line break inside a tag).
std::size_t TagCharacters(std::u32string_view text) {
    std::size_t tags = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == U'<') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != U'>' && text[j] != U'\n') ++j;
            if (j < text.size() && text[j] == U'>') {
                tags += j + 1 - i;
                i = j + 1;
                continue;
            }
        }
        ++i;
    }
    return tags;
}

template <class Replace>
std::string ReplaceLinks(std::string_view markup, Replace replace) {
    std::string out;
    std::size_t from = 0;
    // Relies on FindLinks returning the links in text order and without overlap, which holds
    // because its search resumes after each closing tag.
    for (const Link& link : FindLinks(markup)) {
        out.append(markup.substr(from, link.begin - from));
        out += replace(link);
        from = link.end;
    }
    out.append(markup.substr(from));
    return out;
}

}  // namespace

std::vector<Link> FindLinks(std::string_view text) {
    std::vector<Link> links;
    std::size_t at = 0;
    while ((at = text.find(kOpen, at)) != std::string_view::npos) {
        const std::size_t idEnd = IdEnd(text, at + kOpen.size());
        // An empty id, white space before the '>' or no '>' at all means this is no link; the
        // search goes on one byte further.
        if (idEnd == at + kOpen.size() || idEnd >= text.size() || text[idEnd] != '>') {
            ++at;
            continue;
        }
        const std::size_t close = text.find(kClose, idEnd + 1);
        if (close == std::string_view::npos)
            break;  // no later start can close either
        // In "<a i=7>Go</a>" the id ends at byte 6 and the closing tag starts at 9, giving id "7",
        // label "Go" and the range 0 to 13, end exclusive.
        Link link;
        link.begin = at;
        link.end = close + kClose.size();
        link.id = std::string(text.substr(at + kOpen.size(), idEnd - at - kOpen.size()));
        link.label = std::string(text.substr(idEnd + 1, close - idEnd - 1));
        links.push_back(std::move(link));
        at = close + kClose.size();
    }
    return links;
}

std::string PlainText(std::string_view markup) {
    return ReplaceLinks(markup, [](const Link& link) { return link.label; });
}

std::string DisplayText(std::string_view markup) {
    return ReplaceLinks(markup, [](const Link& link) { return "<color=#0000ffff>" + link.label + "</color>"; });
}

int VisibleLength(std::string_view text) {
    VisibleCounter counter;
    counter.Append(DecodeUtf8(text));
    return counter.Visible();
}

std::vector<HrefInfo_> IndexLinks(std::string_view markup, int vertexCount) {
    std::vector<HrefInfo_> out;
    // More vertices than the visible characters account for is taken to mean that tags have
    // vertices too, and the indices below are then shifted past them.
    const bool markupHasVertices =
        static_cast<long long>(LinkText::perCharVerCount) * VisibleLength(markup) < vertexCount;
    static constexpr std::u32string_view kDecorOpen = U"<i><b><color=#f49037>";
    static constexpr std::u32string_view kDecorClose = U"</color></b></i>";
    VisibleCounter visible;
    std::u32string builder;  // kept only for the tag count of markupHasVertices
    std::size_t from = 0;
    for (const Link& link : FindLinks(markup)) {
        const std::u32string between = DecodeUtf8(markup.substr(from, link.begin - from));
        visible.Append(between);
        int a = 0;
        if (markupHasVertices) {
            builder += between;
            // Counted before this link's opening decoration is added, so it covers the tags so
            // far, earlier links' decorations included, but not its own.
            a = LinkText::perCharVerCount * static_cast<int>(TagCharacters(builder));
            builder += kDecorOpen;
        }
        // The tags themselves add nothing visible, but an unclosed '<' in the text before pairs
        // with the first '>' here and changes the count.
        visible.Append(kDecorOpen);
        const int p = visible.Visible();
        HrefInfo_ info;
        info.name = link.id;
        // Four vertices per visible character: for "Hi <a i=7>Go</a>" without tag vertices, p is
        // 2, so the range is 8 to 4 * (2 + 2) - 1 = 15.
        info.startIndex = 4 * p + a + (markupHasVertices ? 80 : 0);
        info.endIndex = 4 * (p + VisibleLength(link.label)) + a + (markupHasVertices ? 88 : 0) - 1;
        out.push_back(std::move(info));
        const std::u32string label = DecodeUtf8(link.label);
        visible.Append(label);
        visible.Append(kDecorClose);
        if (markupHasVertices) {
            builder += label;
            builder += kDecorClose;
        }
        from = link.end;
    }
    return out;
}

void ComputeBoxes(std::vector<HrefInfo_>& links, const std::vector<UIVertex>& vertices) {
    const int count = static_cast<int>(vertices.size());
    for (HrefInfo_& link : links) {
        link.boxes.clear();
        // A link starting outside the mesh keeps no boxes, so neither HitTest nor LinkPoint can
        // find it.
        if (link.startIndex < 0 || link.startIndex >= count)
            continue;
        Vector2 min = vertices[link.startIndex].position;
        Vector2 max = min;
        // The second vertex of the latest quad; zero stands for none seen yet, so the first quad
        // cannot open a new box.
        Vector2 second{0, 0};
        for (int i = link.startIndex; i < link.endIndex && i < count; ++i) {
            const Vector2 v = vertices[i].position;
            const int k = (i - link.startIndex) % 4;
            if (k == 1)
                second = v;
            const bool secondSet = second.x * second.x + second.y * second.y >= 9.9999994e-11f;
            // A quad starting left of the previous one's second vertex has wrapped: with second.x
            // at 100, a quad beginning at x = 0 closes the current box and opens another, so each
            // line gets its own box.
            if (k == 0 && secondSet && v.x < second.x) {
                link.boxes.push_back({min.x, min.y, max.x - min.x, max.y - min.y});
                min = max = v;
            } else {
                min = {std::min(min.x, v.x), std::min(min.y, v.y)};
                max = {std::max(max.x, v.x), std::max(max.y, v.y)};
            }
        }
        link.boxes.push_back({min.x, min.y, max.x - min.x, max.y - min.y});
    }
}

const HrefInfo_* HitTest(const std::vector<HrefInfo_>& links, Vector2 local) {
    for (const HrefInfo_& link : links) {
        for (const Rect& box : link.boxes) {
            if (box.Contains(local))
                return &link;
        }
    }
    return nullptr;
}

}  // namespace linkmarkup

void LinkText::Awake() {
    // Replaces an action set earlier, so Set_TextLinkFuncCB has to be called after Awake to last.
    linkFunc_Cb = [this](const std::string& id) { DefaultLinkAction(id); };
    bool_IsLink = true;
    if (hasMesh_)
        Rebuild();
}

void LinkText::Set_TextLinkFuncCB(LinkAction action) {
    linkFunc_Cb = std::move(action);
    bool_IsLink = true;
    if (hasMesh_)
        Rebuild();
}

RectTransform* LinkText::Rect_Parent() {
    if (!rect_Parent) {
        GameObject* parent = Owner().Parent();
        RectTransform* rect = parent ? parent->GetComponent<RectTransform>() : nullptr;
        rect_Parent = rect ? rect : Owner().GetComponent<RectTransform>();
    }
    return rect_Parent.Get();
}

void LinkText::OnPopulateMesh(TextMesh& mesh) {
    hasMesh_ = true;
    if (!bool_IsLink) {
        PopulateFrom(linkmarkup::PlainText(text), mesh);
        return;
    }
    m_OutputText = linkmarkup::DisplayText(text);
    PopulateFrom(m_OutputText, mesh);
    // Links are located in the raw text but need the vertex count of the drawn mesh, so this must
    // follow PopulateFrom.
    m_HrefInfos = linkmarkup::IndexLinks(text, static_cast<int>(mesh.vertices.size()));
    linkmarkup::ComputeBoxes(m_HrefInfos, mesh.vertices);
    // At most one relayout is pending at a time, however often the mesh is built meanwhile.
    if (Owner().ActiveInHierarchy() && !relayoutPending_) {
        relayoutPending_ = true;
        platform::Spawn(RelayoutAtEndOfFrame());
    }
}

platform::Task<void> LinkText::RelayoutAtEndOfFrame() {
    co_await platform::WaitForEndOfFrame(DestroyToken());
    // Cleared before the rebuild, so that a mesh built during it can schedule another relayout.
    relayoutPending_ = false;
    if (RectTransform* rect = Rect_Parent())
        LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
}

void LinkText::OnPointerClick(const PointerEventData& event) {
    auto* rect = Owner().GetComponent<RectTransform>();
    Vector2 local;
    if (!rect || !ScreenPointToLocalPointInRectangle(*rect, event.position, local))
        return;
    if (const HrefInfo_* link = linkmarkup::HitTest(m_HrefInfos, local)) {
        // A copy, because the action may call Set_TextLinkFuncCB and would otherwise replace the
        // function while it runs.
        const LinkAction action = linkFunc_Cb;
        const std::string name = link->name;  // the action may redraw the label
        if (action)
            action(name);
    }
}

std::optional<Vector2> LinkText::LinkPoint(std::string_view name) const {
    if (!Owner().ActiveInHierarchy())
        return std::nullopt;
    auto* rect = Owner().GetComponent<RectTransform>();
    if (!rect)
        return std::nullopt;
    // A link wrapped over lines gives the centre of its first box; of links sharing a name, the
    // first with boxes wins.
    for (const HrefInfo_& link : m_HrefInfos) {
        if (link.name == name && !link.boxes.empty())
            return rect->LocalToScreen().Apply(link.boxes.front().Center());
    }
    return std::nullopt;
}

}  // namespace platform::ui
