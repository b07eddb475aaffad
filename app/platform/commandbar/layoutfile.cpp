// The bar's two files, both JSON (UTF-8).
//
// The layout ("tarvex.tb2"):
//   { "format": "tarvex-commandbar", "version": 1,
//     "tools": [ { "id": 401, "name": "bBVMNou", "kind": "button",
//                  "caption": "...", "description": "...", "tooltip": "...",
//                  "shortcut": "Ctrl+B", "width": 140, "editable": true,
//                  "items": ["..."], "index": 0, "text": "...",
//                  "checked": false, "enabled": true, "visible": true,
//                  "category": "...", "tag": "...",
//                  "tools": [ 9001, 997 ] },            // a menu's items, by id
//                ... ],
//     "bands": [ { "name": "Meniu", "caption": "Meniu", "kind": "menubar",
//                  "dock": "top", "newRow": true, "visible": true,
//                  "userToggled": true,    // false: only the program shows and hides it
//                  "tools": [ 9000, 9010 ],              // the tools standing there, by id
//                  "childBands": [ { ...a band... } ] }, ... ] }
//   Tool kinds: button, check, list, label, control, menu, separator.
//   Band kinds: normal, menubar, status, childbands. Identifiers are unique.
//
// The user's changes ("UserChanges.tb2"):
//   { "format": "tarvex-commandbar-changes", "version": 1,
//     "bands": [ { "band": "Tool/BVM", "visible": true,   // bands the user toggles only
//                  "tools": [ { "id": 401, "name": "bBVMNou", "shown": true }, ... ] } ] }
//   The tools of a band in the user's order; "shown": false takes one off.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

#include "platform/commandbar/activebar.h"
#include "platform/runtime/filewriter.h"

namespace cb {

namespace {
const QString kLayoutFormat = QStringLiteral("tarvex-commandbar");
const QString kChangesFormat = QStringLiteral("tarvex-commandbar-changes");

// Loads one of the two files and throws LayoutError when it is missing, cannot be opened, is not a
// JSON object (the message then gives the parse offset), or has a "format" other than the one
// asked for.
QJsonObject readJson(const QString& path, const QString& format) {
    QFile file(path);
    if (!file.exists())
        throw LayoutError(QStringLiteral("Fisierul \"%1\" lipseste.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw LayoutError(QStringLiteral("Fisierul \"%1\" nu poate fi citit.").arg(path), file.errorString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw LayoutError(QStringLiteral("Fisierul \"%1\" nu este o configuratie valida a barei de comenzi "
                                         "(textul lui este gresit la pozitia %2).")
                              .arg(path)
                              .arg(error.offset),
                          error.errorString());
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != format)
        throw LayoutError(QStringLiteral("Fisierul \"%1\" nu este o configuratie a barei de comenzi.").arg(path));
    return root;
}
}  // namespace

// Builds a layout into a fresh bar; the caller swaps it in only when it is whole.
class LayoutReader {
public:
    LayoutReader(ActiveBar& bar, const QString& path) : bar_(bar), path_(path) {}

    // Tools are read in two passes. The first registers every id, and the second resolves each
    // menu's "tools" list, so a menu may name tools that come later in the array. Bands are read
    // last because they refer to tools by id. A layout with no bands is refused.
    void read(const QJsonObject& root) {
        const QJsonArray tools = root.value(QStringLiteral("tools")).toArray();
        for (const QJsonValue& v : tools) readTool(v.toObject());
        for (const QJsonValue& v : tools) readMenuItems(v.toObject());
        const QJsonArray bands = root.value(QStringLiteral("bands")).toArray();
        if (bands.isEmpty()) fail(QStringLiteral("nu defineste nici o banda"));
        for (const QJsonValue& v : bands) bar_.bands_.push_back(readBand(v.toObject(), nullptr));
    }

private:
    // Every rejection goes through here, naming the file and what was wrong; it never returns.
    [[noreturn]] void fail(const QString& what) const {
        throw LayoutError(QStringLiteral("Fisierul \"%1\" nu este o configuratie valida a barei de comenzi: %2.")
                              .arg(path_, what));
    }

    void readTool(const QJsonObject& o) {
        // The id must be a JSON number, so a missing or text id fails. A repeated id fails too,
        // since byId_ maps each id to one tool.
        if (!o.value(QStringLiteral("id")).isDouble()) fail(QStringLiteral("o unealta nu are identificator"));
        const int id = o.value(QStringLiteral("id")).toInt();
        const QString name = o.value(QStringLiteral("name")).toString();
        if (byId_.count(id)) fail(QStringLiteral("identificatorul %1 apare de doua ori").arg(id));
        ToolKind kind = ToolKind::Button;
        // A missing kind means button; an unknown kind name fails rather than falling back.
        const QString kindText = o.value(QStringLiteral("kind")).toString(QStringLiteral("button"));
        if (!kindFromName(kindText, &kind)) fail(QStringLiteral("tipul de unealta \"%1\" nu exista").arg(kindText));
        Tool* t = bar_.tools().add(id, name);
        t->kind_ = kind;
        t->caption_ = o.value(QStringLiteral("caption")).toString();
        t->description_ = o.value(QStringLiteral("description")).toString();
        t->toolTip_ = o.value(QStringLiteral("tooltip")).toString();
        t->shortcut_ = o.value(QStringLiteral("shortcut")).toString();
        t->category_ = o.value(QStringLiteral("category")).toString();
        t->tag_ = o.value(QStringLiteral("tag")).toString();
        t->width_ = o.value(QStringLiteral("width")).toInt(0);
        t->editable_ = o.value(QStringLiteral("editable")).toBool(false);
        for (const QJsonValue& item : o.value(QStringLiteral("items")).toArray()) t->items_.append(item.toString());
        t->text_ = o.value(QStringLiteral("text")).toString();
        // The list index is set only when the file has one, and it goes through setListIndex
        // rather than the field.
        if (o.contains(QStringLiteral("index"))) t->setListIndex(o.value(QStringLiteral("index")).toInt(-1));
        t->checked_ = o.value(QStringLiteral("checked")).toBool(false);
        t->enabled_ = o.value(QStringLiteral("enabled")).toBool(true);
        t->visible_ = o.value(QStringLiteral("visible")).toBool(true);
        byId_[id] = t;
    }

    // Resolves an id reference; a value that is not a number, or an id no tool declared, fails.
    Tool* toolRef(const QJsonValue& v) const {
        if (!v.isDouble()) fail(QStringLiteral("o referinta la o unealta nu este un identificator"));
        auto it = byId_.find(v.toInt());
        if (it == byId_.end()) fail(QStringLiteral("unealta %1 nu este definita").arg(v.toInt()));
        return it->second;
    }

    // Second pass. at() cannot miss here, because the first pass registered every tool's id or
    // threw. A menu that lists itself directly is refused, and each listed tool starts not hidden.
    void readMenuItems(const QJsonObject& o) {
        const QJsonArray items = o.value(QStringLiteral("tools")).toArray();
        if (items.isEmpty()) return;
        Tool* menu = byId_.at(o.value(QStringLiteral("id")).toInt());
        for (const QJsonValue& v : items) {
            Tool* item = toolRef(v);
            if (item == menu) fail(QStringLiteral("meniul %1 se contine pe sine").arg(menu->id()));
            menu->subTools_->tools_.push_back(item);
            menu->subTools_->userHidden_.push_back(false);
        }
    }

    // A band needs a name, and its caption defaults to that name. It docks at the bottom when
    // "dock" is "bottom" or when it is a status band. Visibility, newRow and userToggled default
    // to true.
    Band* readBand(const QJsonObject& o, Band* parent) {
        const QString name = o.value(QStringLiteral("name")).toString();
        if (name.isEmpty()) fail(QStringLiteral("o banda nu are nume"));
        BandKind kind = BandKind::Normal;
        const QString k = o.value(QStringLiteral("kind")).toString(QStringLiteral("normal"));
        if (k == QLatin1String("menubar")) kind = BandKind::MenuBar;
        else if (k == QLatin1String("status")) kind = BandKind::Status;
        else if (k == QLatin1String("childbands")) kind = BandKind::ChildBands;
        else if (k != QLatin1String("normal")) fail(QStringLiteral("tipul de banda \"%1\" nu exista").arg(k));
        auto* band = new Band(&bar_, name, kind, parent);
        band->caption_ = o.value(QStringLiteral("caption")).toString(name);
        band->visible_ = o.value(QStringLiteral("visible")).toBool(true);
        band->bottom_ = o.value(QStringLiteral("dock")).toString() == QLatin1String("bottom") || kind == BandKind::Status;
        band->newRow_ = o.value(QStringLiteral("newRow")).toBool(true);
        band->userToggled_ = o.value(QStringLiteral("userToggled")).toBool(true);
        for (const QJsonValue& v : o.value(QStringLiteral("tools")).toArray()) {
            band->tools_->tools_.push_back(toolRef(v));
            band->tools_->userHidden_.push_back(false);
        }
        // Child bands nest one level only: a child band with a non-empty childBands array fails.
        // An empty array passes, since the check sits inside the loop.
        for (const QJsonValue& v : o.value(QStringLiteral("childBands")).toArray()) {
            if (parent) fail(QStringLiteral("banda copil \"%1\" are la randul ei benzi copil").arg(name));
            band->children_.push_back(readBand(v.toObject(), band));
        }
        return band;
    }

    ActiveBar& bar_;
    QString path_;
    std::map<int, Tool*> byId_;
};

// The layout is parsed into a separate bar first, so a LayoutError leaves this bar as it was; only
// a fully read layout replaces the current one.
void ActiveBar::loadLayout(const QString& path) {
    const QJsonObject root = readJson(path, kLayoutFormat);
    ActiveBar fresh;
    LayoutReader(fresh, path).read(root);
    // Whole: take it over.
    clear();
    // Takes over the new tools: each is reparented, and its bar pointers, including its sub-tool
    // list's, are pointed at this bar. Every tool starts not hidden.
    for (Tool* t : fresh.tools_->all()) {
        t->setParent(this);
        t->bar_ = this;
        t->subTools_->bar_ = this;
        tools_->tools_.push_back(t);
        tools_->userHidden_.push_back(false);
    }
    // fresh's lists are emptied after the handover, since the tools and bands now belong to this
    // bar.
    fresh.tools_->tools_.clear();
    fresh.tools_->userHidden_.clear();
    for (Band* b : fresh.allBands()) {
        b->setParent(this);
        b->bar_ = this;
        b->tools_->bar_ = this;
    }
    // The top-level band list is copied whole; child bands come along through their parents'
    // children.
    bands_ = fresh.bands_;
    fresh.bands_.clear();
    // Bands are placed only when a window is attached.
    if (window_) placeBands();
}

// Applies the saved user changes on top of the loaded layout. Entries naming a band that does not
// exist are skipped, visibility is set only for bands the user may toggle, and a band without a
// "tools" entry keeps its order.
void ActiveBar::loadChanges(const QString& path) {
    const QJsonObject root = readJson(path, kChangesFormat);
    for (const QJsonValue& bv : root.value(QStringLiteral("bands")).toArray()) {
        const QJsonObject bo = bv.toObject();
        Band* band = bandByPath(bo.value(QStringLiteral("band")).toString());
        if (!band) continue;
        if (band->userToggled() && bo.contains(QStringLiteral("visible")))
            band->setVisible(bo.value(QStringLiteral("visible")).toBool());
        if (!bo.contains(QStringLiteral("tools"))) continue;
        // The user's tools in the user's order, in the places the user's tools
        // hold; the program's own tools (lists, labels, hosted controls) stay
        // where the layout puts them, shown: a document band's number list
        // stays its last tool whatever the file says.
        ToolList& list = band->tools();
        std::vector<Tool*> order;
        std::vector<bool> hidden;
        std::vector<bool> taken(list.tools_.size(), false);
        // File entries are matched to movable tools by both id and name, each tool taken at most
        // once. Entries with no match, or that name a fixed tool, are dropped.
        for (const QJsonValue& tv : bo.value(QStringLiteral("tools")).toArray()) {
            const QJsonObject to = tv.toObject();
            const int id = to.value(QStringLiteral("id")).toInt(-1);
            const QString name = to.value(QStringLiteral("name")).toString();
            for (size_t i = 0; i < list.tools_.size(); ++i) {
                if (!taken[i] && list.tools_[i]->userMovable() && list.tools_[i]->id() == id &&
                    list.tools_[i]->name() == name) {
                    taken[i] = true;
                    order.push_back(list.tools_[i]);
                    hidden.push_back(!to.value(QStringLiteral("shown")).toBool(true));
                    break;
                }
            }
        }
        // Movable tools the file did not mention follow in their layout order and keep their
        // current hidden flags.
        for (size_t i = 0; i < list.tools_.size(); ++i) {
            if (taken[i] || !list.tools_[i]->userMovable()) continue;
            order.push_back(list.tools_[i]);
            hidden.push_back(list.userHidden_[i]);
        }
        // The movable slots are refilled in order while fixed tools stay put and are shown. order
        // holds exactly one entry per movable tool, so next never runs past it. Example: tools A,
        // L, B, C with L fixed, and a file listing C (shown false) then A, give C, L, A, B with C
        // hidden.
        size_t next = 0;
        for (size_t i = 0; i < list.tools_.size(); ++i) {
            if (!list.tools_[i]->userMovable()) {
                list.userHidden_[i] = false;
                continue;
            }
            list.tools_[i] = order[next];
            list.userHidden_[i] = hidden[next];
            ++next;
        }
        bandChanged(band);
    }
    // Layout runs once, after all bands are updated.
    layoutNow();
}

// Writes every band, and every tool of each band, fixed ones included; loadChanges later passes
// over the fixed entries. "visible" is written only for bands the user may toggle.
void ActiveBar::saveChanges(const QString& path) const {
    QJsonArray bands;
    for (Band* band : allBands()) {
        QJsonObject bo;
        bo.insert(QStringLiteral("band"), pathOf(band));
        if (band->userToggled()) bo.insert(QStringLiteral("visible"), band->visible());
        QJsonArray tools;
        const ToolList& list = band->tools();
        for (size_t i = 0; i < list.tools_.size(); ++i) {
            QJsonObject to;
            to.insert(QStringLiteral("id"), list.tools_[i]->id());
            to.insert(QStringLiteral("name"), list.tools_[i]->name());
            to.insert(QStringLiteral("shown"), !list.userHidden_[i]);
            tools.append(to);
        }
        bo.insert(QStringLiteral("tools"), tools);
        bands.append(bo);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), kChangesFormat);
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("bands"), bands);
    // A write failure becomes a LayoutError that carries the writer's message.
    if (const auto e = FileWriter::write(path, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        throw LayoutError(e->message() + QStringLiteral("."));
}

}  // namespace cb
