#pragma once
// Text with clickable links, the one unit behind the product's link labels
// (the login pages' and the agreement dialog's). A text carries links as
// "<a i=" + id + ">" + label + "</a>" (the id without ">", line breaks or
// white space; the label may span lines). The label is drawn in blue; from
// the drawn glyphs each link gets one hit box per line it covers; a click in
// a box calls the link action with the link's id (the first box that holds
// the point, once). The stored text keeps its markup; only the drawing
// replaces it. The widgets differ only in their default link action.
//
// Lengths count code points, as the layout draws one quad per visible code
// point. Main thread only.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform::ui {

struct HrefInfo_ {
    int startIndex = 0;  // first vertex of the link in the mesh
    int endIndex = 0;    // last vertex
    std::string name;    // the link id
    std::vector<Rect> boxes;  // local space; one per line the link covers
};

namespace linkmarkup {

struct Link {
    std::size_t begin = 0, end = 0;  // the whole "<a i=...>...</a>" in the text (bytes)
    std::string id;
    std::string label;
};
// The links of a markup text, in order (the pattern
// "<a i=([^>\n\s]+)>(.*?)(</a>)" with the dot matching line breaks). Linear
// in the text's length.
std::vector<Link> FindLinks(std::string_view text);
// Every link replaced by its label.
std::string PlainText(std::string_view markup);
// Every link replaced by "<color=#0000ffff>" + label + "</color>".
std::string DisplayText(std::string_view markup);
// The text's length after deleting white space and then every "<...>" tag.
int VisibleLength(std::string_view text);
// The link records of `markup` for a mesh of `vertexCount` vertices (boxes
// empty).
std::vector<HrefInfo_> IndexLinks(std::string_view markup, int vertexCount);
// Each link's hit boxes from the mesh's vertex positions.
void ComputeBoxes(std::vector<HrefInfo_>& links, const std::vector<UIVertex>& vertices);
// The first link with a box that holds `local` (left and bottom inclusive),
// or null.
const HrefInfo_* HitTest(const std::vector<HrefInfo_>& links, Vector2 local);

}  // namespace linkmarkup

class LinkText : public Text, public IPointerClickHandler {
public:
    static constexpr int perCharVerCount = 4;
    using LinkAction = std::function<void(const std::string& id)>;

    std::string m_OutputText;           // the text last handed to the layout
    std::vector<HrefInfo_> m_HrefInfos;  // the links of the last drawing
    bool bool_IsLink = false;
    LinkAction linkFunc_Cb;

    // Replaces the link action, switches links on and rebuilds the mesh when
    // one was built.
    void Set_TextLinkFuncCB(LinkAction action);
    // The rectangle re-laid out after a drawing: the parent's, else its own.
    RectTransform* Rect_Parent();

    // Creation: the default action, links on, a rebuild when a mesh exists.
    void Awake() override;
    void OnPointerClick(const PointerEventData& event) override;

protected:
    // The widget's own default action for a clicked link id.
    virtual void DefaultLinkAction(const std::string& id) = 0;
    void OnPopulateMesh(TextMesh& mesh) override;

private:
    platform::Task<void> RelayoutAtEndOfFrame();

    ComponentRef<RectTransform> rect_Parent;
    bool hasMesh_ = false;  // a mesh was built (the engine's last vertex list)
    bool relayoutPending_ = false;
};

}  // namespace platform::ui
