/*
 * Draws or measures text with HTML-like tags by walking through it once. Run cuts the text into
 * tags and plain pieces; Tag changes the style and position held in State, and Fragment places a
 * piece and moves the position on. Measuring takes the same path with a null painter, so both
 * agree on the layout. HtmlTextPlain has its own scan, which keeps only the characters, and
 * HtmlTextPreview measures first to find where drawing must start.
 */
#include "chartkit/tagged_text.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// Latin letters of the "symbol" font and the Greek letters they show.
QString SymbolToGreek(const QString& s) {
  // Indexed by the distance from "a" or "A", so each table needs 26 entries in Latin order: "c" is
  // index 2 and gives χ. Other characters stay as they are.
  static const char16_t lower[] = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";
  static const char16_t upper[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
  QString out = s;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z')
      c = QChar(lower[u - 'a']);
    else if (u >= 'A' && u <= 'Z')
      c = QChar(upper[u - 'A']);
  }
  return out;
}

// Qt reports a pixel size of -1 for a font set in points. Pixels are converted at 96 to the inch,
// so 16 pixels are 12 points.
double PointSize(const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() * 72.0 / 96.0 : f.pointSizeF(); }
void SetPointSize(QFont& f, double pt) {
  // Rounds to the nearest pixel and keeps at least 1, as Qt refuses sizes of zero or less: 12
  // points give 16.
  f.setPixelSize(std::max(1, static_cast<int>(pt * 96.0 / 72.0 + 0.5)));
}

// The part of the state that is saved and restored as a unit around a tag; the position is not in
// it.
struct Style {
  QFont font;
  QColor color;
  bool symbol = false;  // font "symbol": letters are Greek
};

// Layout state of one pass. y is the top of the current line, shifted while inside a sub- or
// superscript, and leftX is where each new line starts. extentW is the largest x reached, which is
// a width only because measuring starts at x 0. fonts is the stack of saved styles, while
// styleTags remembers tags that merely switch a font flag.
struct State {
  QPainter* painter;  // null: measure only
  Style cur;
  int leftX = 0, x = 0, y = 0, lineHeight = 0;
  bool centre = false;
  int topY = 0;  // y of the first line
  int extentW = 0, extentH = 0;
  bool pushed = false;
  std::vector<Style> fonts;
  std::vector<QString> styleTags;
  int AbsHeight() const { return QFontMetrics(cur.font).height(); }
};

void Save(State& s) { s.fonts.push_back(s.cur); }
// An empty stack gives false and changes nothing, so a closing tag without its opening one does no
// harm to the style; callers use the result to decide whether to move y back.
bool Restore(State& s) {
  if (s.fonts.empty()) return false;
  s.cur = s.fonts.back();
  s.fonts.pop_back();
  return true;
}

void LineBreak(State& s) {
  s.x = s.leftX;
  // Moves by the height of the current font, not by the tallest piece on the line.
  s.y += s.AbsHeight();
  s.lineHeight = 0;
}

void Fragment(State& s, QString text) {
  // "&amp;" is replaced after "&lt;" and "&gt;", so "&amp;lt;" ends as the literal text "&lt;" and
  // is not turned into "<".
  text.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&").replace("&quot;", "\"");
  bool breakAfter = false;
  if (text.endsWith("\r\n")) {
    text.chop(2);
    breakAfter = true;
  }
  if (!text.isEmpty()) {
    if (s.cur.symbol) text = SymbolToGreek(text);
    const QFontMetrics fm(s.cur.font);
    const int w = fm.horizontalAdvance(text);
    // Centres the piece on the current x: at x 100, a piece 40 wide starts at 80.
    if (s.centre) s.x -= w / 2;
    // A line opened by a break already moved y down; its first fragment
    // sets the line height and is drawn like any other.
    if (s.lineHeight == 0) s.lineHeight = s.AbsHeight();
    if (s.painter) {
      s.painter->setFont(s.cur.font);
      s.painter->setPen(s.cur.color);
      // drawText expects the baseline, while y is the top of the line, hence the added ascent.
      s.painter->drawText(s.x, s.y + fm.ascent(), text);
    }
    s.x += w;
    s.extentW = std::max(s.extentW, s.x);
    s.lineHeight = std::max(s.lineHeight, fm.height());
    // y is taken relative to the first line: a second line at offset 16 with height 16 gives 32.
    // The maximum keeps the height when y moves up again.
    s.extentH = std::max(s.extentH, s.y - s.topY + s.lineHeight);
  }
  if (breakAfter) {
    s.lineHeight = 0;
    s.x = s.leftX;
  }
}

// Tries the fixed names, then "#" with six hex digits, then a decimal number, then Qt's own colour
// names. out is written only on success.
bool ParseColour(const QString& value, QColor& out) {
  const QString v = value.trimmed().toUpper();
  static const struct {
    const char* name;
    QColor c;
  } named[] = {{"BLACK", QColor(0, 0, 0)},       {"RED", QColor(255, 0, 0)},
               {"BLUE", QColor(0, 0, 255)},      {"YELLOW", QColor(255, 255, 0)},
               {"WHITE", QColor(255, 255, 255)}, {"GREEN", QColor(0, 128, 0)},
               {"LIME", QColor(0, 255, 0)}};
  for (const auto& n : named)
    if (v == n.name) {
      out = n.c;
      return true;
    }
  if (v.startsWith('#') && v.size() == 7) {
    bool ok;
    const uint rgb = v.mid(1).toUInt(&ok, 16);
    if (!ok) return false;
    // Here red is in the high byte: #FF8000 gives 255, 128, 0.
    out = QColor((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    return true;
  }
  bool ok;
  const qlonglong n = v.toLongLong(&ok);  // a colour number: red in the low byte
  if (ok && n >= 0 && n <= 0xFFFFFF) {
    // The opposite byte order from the hex form: 255 is pure red, and 65535 is red plus green,
    // which is yellow.
    out = QColor(n & 255, (n >> 8) & 255, (n >> 16) & 255);
    return true;
  }
  // Also takes Qt's shorter forms, such as "#f00".
  const QColor named2 = QColor::fromString(value.trimmed().toLower());
  if (!named2.isValid()) return false;
  out = named2;
  return true;
}

// Applies the attributes of a FONT tag to st; false for a bad value.
bool ApplyFontAttributes(const QString& attrs, Style& st) {
  // The "=" signs are located first, since values may contain blanks without quotes. Between two
  // signs, the last blank separates the value from the next name. In "NAME=ARIAL SIZE=12" the
  // signs are at 4 and 15, the piece between is "ARIAL SIZE", its last blank is at 5, and so the
  // next name is read from position 10.
  std::vector<int> eqs;
  for (int i = 0; i < attrs.size(); ++i)
    if (attrs[i] == '=') eqs.push_back(i);
  int nameStart = 0;
  for (size_t k = 0; k < eqs.size(); ++k) {
    const QString name = attrs.mid(nameStart, eqs[k] - nameStart).trimmed();
    QString value;
    if (k + 1 < eqs.size()) {
      const QString seg = attrs.mid(eqs[k] + 1, eqs[k + 1] - eqs[k] - 1);
      QString t = seg;
      while (t.endsWith(' ')) t.chop(1);
      // Trailing blanks were cut first, so that "SIZE =" still finds the blank before the name.
      const int blank = t.lastIndexOf(' ');
      if (blank < 0) return false;  // no room for the next attribute's name
      value = t.left(blank).trimmed();
      nameStart = eqs[k] + 1 + blank;
    } else {
      value = attrs.mid(eqs[k] + 1).trimmed();
    }
    if (name == "NAME" || name == "FAMILY") {
      QString family = value;
      family.remove('"');
      // The symbol font only sets the flag and leaves the family as it was; naming another family
      // clears it again.
      st.symbol = family.compare("SYMBOL", Qt::CaseInsensitive) == 0;
      if (!st.symbol) st.font.setFamily(family);
    } else if (name == "SIZE") {
      bool ok;
      const double n = value.toDouble(&ok);
      if (!ok) return false;
      // A sign makes the size relative: "+4" on a 12-point font gives 16, while "4" gives 4.
      const double pt = (value.startsWith('+') || value.startsWith('-')) ? PointSize(st.font) + n : n;
      SetPointSize(st.font, std::clamp(pt, 1.0, 500.0));
    } else if (name == "COLOR") {
      if (!ParseColour(value, st.color)) return false;
    } else if (name == "WEIGHT") {
      // All flags start as false, so the list replaces the earlier set: "BOLD" alone also switches
      // italic off, and "NORMAL" clears all four.
      bool b = false, i = false, s = false, u = false;
      for (const QString& word : value.split(',', Qt::SkipEmptyParts)) {
        const QString wd = word.trimmed();
        if (wd == "BOLD")
          b = true;
        else if (wd == "ITALIC")
          i = true;
        else if (wd == "STRIKE")
          s = true;
        else if (wd == "UNDERLINE")
          u = true;
        else if (wd != "NORMAL")
          return false;  // unknown field in FONT WEIGHT=
      }
      st.font.setBold(b);
      st.font.setItalic(i);
      st.font.setStrikeOut(s);
      st.font.setUnderline(u);
    } else {
      // Attributes applied before this point are kept, and the tag still counts as valid.
      break;  // any other name ends the attribute list
    }
  }
  return true;
}

// Reads a number after name, with or without quotes, and falls back to 40 when it is absent,
// unreadable or not positive. The search is case-sensitive, so it relies on the upper-case tag
// that Tag passes.
int ImageAttribute(const QString& tag, const QString& name) {
  const int at = tag.indexOf(name + "=");
  if (at < 0) return 40;
  QString v = tag.mid(at + name.size() + 1);
  v.remove('"');
  const int end = v.indexOf(QRegularExpression("[ >]"));
  const int n = v.left(end).toInt();
  return n > 0 ? n : 40;
}

// Handles a tag; false when it is to be drawn as text.
bool Tag(State& s, const QString& token) {
  // Tags are matched in upper case; the caller keeps the original token, so a refused tag is drawn
  // as written.
  const QString t = token.toUpper();
  bool saved = false;
  auto restoreLast = [&]() { Restore(s); };
  if (t == "<BR>" || t == "<P>") {
    LineBreak(s);
  } else if (t == "<BIG>" || t == "<SMALL>") {
    Save(s);
    saved = true;
    // Two points up or down, but not below 1.
    SetPointSize(s.cur.font, std::max(1.0, PointSize(s.cur.font) + (t == "<BIG>" ? 2 : -2)));
  } else if (t == "<SUB>") {
    Save(s);
    saved = true;
    // The size is cut to whole points before halving: 13 gives 6.
    SetPointSize(s.cur.font, std::max(1, static_cast<int>(PointSize(s.cur.font)) / 2));
    // Uses the height of the font just made smaller; the closing tag must move back by the same
    // amount.
    s.y += s.AbsHeight();
  } else if (t == "</SUB>") {
    // Must be read before Restore brings the larger font back, or y would return too far.
    const int h = s.AbsHeight();
    if (Restore(s)) s.y -= h;
  } else if (t == "<SUPER>") {
    Save(s);
    saved = true;
    s.y -= s.AbsHeight() / 2;
  } else if (t == "</SUPER>") {
    // Restoring first gives the height of the font in force at the opening tag, the one the upward
    // move was based on, even if the font changed inside.
    if (Restore(s)) s.y += s.AbsHeight() / 2;
  } else if (t.size() == 4 && t.startsWith("<H") && t[2] >= '1' && t[2] <= '6' && t[3] == '>') {
    static const int sizes[] = {48, 36, 24, 18, 12, 8};
    Save(s);
    saved = true;
    // "<H1>" gives 48 points and "<H3>", at index 2, gives 24.
    SetPointSize(s.cur.font, sizes[t[2].unicode() - '1']);
  } else if (t == "<PRE>") {
    Save(s);
    saved = true;
    s.cur.font.setFamily("DejaVu Sans Mono");
    s.cur.symbol = false;
  } else if (t == "</PRE>" || t.startsWith("</FONT")) {
    restoreLast();
  } else if (t == "<CENTER>" || t == "</CENTER>") {
    s.centre = t == "<CENTER>";
  } else if (t == "<B>" || t == "<BOLD>" || t == "<STRONG>" || t == "<I>" || t == "<U>" || t == "<STRIKE>") {
    if (t == "<I>")
      s.cur.font.setItalic(true);
    else if (t == "<U>")
      s.cur.font.setUnderline(true);
    else if (t == "<STRIKE>")
      s.cur.font.setStrikeOut(true);
    else
      s.cur.font.setBold(true);
    // These tags change the current font without saving the style; the tag is remembered so that
    // "</>" can close it.
    s.styleTags.push_back(t);
  } else if (t == "</B>" || t == "</BOLD>" || t == "</STRONG>") {
    s.cur.font.setBold(false);
  } else if (t == "</I>") {
    s.cur.font.setItalic(false);
  } else if (t == "</U>") {
    s.cur.font.setUnderline(false);
  } else if (t == "</STRIKE>") {
    s.cur.font.setStrikeOut(false);
  } else if (t.startsWith("<FONT ")) {
    // Attributes go into a copy, because a bad value can turn up after earlier ones were applied;
    // the current style then stays untouched.
    Style next = s.cur;
    // Cuts off the six characters of "<FONT " and then the closing ">".
    QString attrs = t.mid(6);
    attrs.chop(1);
    // Names keep their case as written (font families are matched anyway).
    if (!ApplyFontAttributes(attrs, next)) return false;
    Save(s);
    saved = true;
    s.cur = next;
  } else if (t == "</>") {
    if (s.pushed) {
      restoreLast();
    } else if (!s.styleTags.empty()) {
      const QString last = s.styleTags.back();
      s.styleTags.pop_back();
      // Builds the closing tag from the opening one, "<B>" to "</B>", and handles it like a
      // written one.
      Tag(s, "</" + last.mid(1));
    }
  } else if (t.startsWith("<IMG ")) {
    const int w = ImageAttribute(t, "WIDTH"), h = ImageAttribute(t, "HEIGHT");
    if (s.painter) {
      // No picture is loaded: a crossed box takes its place. Saving the painter keeps the red pen
      // and white brush from leaking into what follows.
      s.painter->save();
      s.painter->setPen(QPen(Qt::red, 1));
      s.painter->setBrush(Qt::white);
      s.painter->drawRect(s.x, s.y, w, h);
      s.painter->drawLine(s.x, s.y, s.x + w, s.y + h);
      s.painter->drawLine(s.x + w, s.y, s.x, s.y + h);
      s.painter->restore();
    }
  } else if (t == "<HR>") {
    s.x = s.leftX;
    if (s.painter) {
      s.painter->save();
      s.painter->setPen(QPen(Qt::gray, 1));
      s.painter->drawLine(s.x, s.y, s.x + 100, s.y);
      s.painter->restore();
    }
    s.y += s.AbsHeight();
  } else {
    return false;
  }
  s.pushed = saved;
  return true;
}

// Each pass of the loop takes one token and moves i past it before handling it, so the loop ends
// for any text.
void Run(State& s, const QString& text) {
  int i = 0;
  while (i < text.size()) {
    QString token;
    if (text[i] == '<') {
      const int close = text.indexOf('>', i);
      if (close < 0) {
        token = text.mid(i);  // a "<" without ">": the rest is text
        i = text.size();
        Fragment(s, token);
        s.pushed = false;
        continue;
      }
      token = text.mid(i, close - i + 1);
      i = close + 1;
    } else {
      // Plain text runs to the next tag or line break (a break starts a token).
      int next = text.indexOf('<', i);
      // The search starts one character on, because a break at i opens this very token; finding it
      // again would give an empty token and the loop would not advance. "ab\r\ncd" is cut into
      // "ab" and "\r\ncd".
      const int lineBreak = text.indexOf("\r\n", i + 1);
      if (lineBreak >= 0 && (next < 0 || lineBreak < next)) next = lineBreak;
      token = next < 0 ? text.mid(i) : text.mid(i, next - i);
      i = next < 0 ? text.size() : next;
    }
    if (token.startsWith("\r\n")) {
      LineBreak(s);
      token = token.mid(2);
    }
    if (token.startsWith('<')) {
      // A refused tag falls through and is drawn as ordinary text.
      if (Tag(s, token)) continue;
    }
    Fragment(s, token);
    s.pushed = false;
  }
}

State Start(QPainter* painter, const QFont& font, const QColor& colour, int x, int y) {
  State s{};
  s.painter = painter;
  s.cur.font = font;
  s.cur.color = colour;
  s.leftX = s.x = x;
  s.y = s.topY = y;
  // The first line counts at least the height of the starting font, even if its text is smaller.
  s.lineHeight = QFontMetrics(font).height();
  return s;
}

}  // namespace

void DrawHtmlText(QPainter& painter, int x, int y, const QString& text) {
  painter.save();
  // The painter's own font and pen colour are the starting style.
  State s = Start(&painter, painter.font(), painter.pen().color(), x, y);
  Run(s, text);
  painter.restore();
}

QSize HtmlTextExtent(QPainter& painter, const QString& text) { return HtmlTextExtent(painter.font(), text); }

QSize HtmlTextExtent(const QFont& font, const QString& text) {
  // The colour has no effect here, as nothing is painted.
  State s = Start(nullptr, font, Qt::black, 0, 0);
  Run(s, text);
  return QSize(s.extentW, s.extentH);
}

// Drops whatever stands between "<" and ">", including unknown tags that painting would show.
// Breaks written as tags leave no trace, while line ends in the text are kept.
QString HtmlTextPlain(const QString& text) {
  // Draw into nothing, collecting the fragments.
  QString out;
  int i = 0;
  bool symbol = false;
  while (i < text.size()) {
    if (text[i] == '<') {
      const int close = text.indexOf('>', i);
      if (close < 0) {
        // After a "<" without ">", the rest is copied unchanged, entities included.
        out += text.mid(i);
        break;
      }
      const QString t = text.mid(i, close - i + 1).toUpper();
      if (t.startsWith("<FONT "))
        symbol = t.contains("SYMBOL");
      else if (t.startsWith("</FONT"))
        symbol = false;
      i = close + 1;
      continue;
    }
    const int next = text.indexOf('<', i);
    QString frag = next < 0 ? text.mid(i) : text.mid(i, next - i);
    frag.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&").replace("&quot;", "\"");
    out += symbol ? SymbolToGreek(frag) : frag;
    i = next < 0 ? text.size() : next;
  }
  return out;
}

QPixmap HtmlTextPreview(const QFont& font, const QColor& color, const QString& text, QSize size, int bottom) {
  // At least one pixel each way, since a painter cannot work on an empty pixmap.
  QPixmap pm(size.expandedTo(QSize(1, 1)));
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setFont(font);
  p.setPen(color);
  // The font must already be set on the painter, because measuring reads it from there. With
  // bottom 40 and a text height of 16, drawing starts at y 24.
  DrawHtmlText(p, 10, bottom - HtmlTextExtent(p, text).height(), text);
  p.end();
  return pm;
}
