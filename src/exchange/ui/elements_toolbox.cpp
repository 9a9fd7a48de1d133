#include "exchange/ui/elements_toolbox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/chart_text.h"
#include "chartkit/style_editors.h"
#include "core/project_state.h"
#include "sections/ui/model_section.h"

namespace {

ChartSeries* AsSeries(void* p) { return static_cast<ChartSeries*>(p); }

// Element series share these marks: points hidden, no legend, no menu, and
// no part in the chart's automatic ranges.
void MarkAsElement(ChartSeries* s, int kind) {
  s->ExcludeFromAutoX = s->ExcludeFromAutoY = true;
  s->NoMenu = true;
  s->ShowInLegend = false;
  s->ClickableInside = kind == 0;
  s->Pointer.Style = kind == 2 ? psSmallDot : psCircle;
  s->Pointer.HorizSize = s->Pointer.VertSize = 2;
}

}  // namespace

Tmrkfrm::Tmrkfrm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Element's toolbox");
  auto* main = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  const struct {
    int index;
    const char* text;
    const char* hint;
  } buttons[] = {{1, "Add", "Add new element. Right click for element's choice. "},
                 {2, "Edit", "Edit element's geometry"},
                 {3, "None", "No actions applied"},
                 {6, "Del", "Remove active element"},
                 {7, "Clear", "Remove all elements"},
                 {8, "Show", "Show or hide elements"}};
  for (const auto& b : buttons) {
    auto* t = new QToolButton;
    t->setText(b.text);
    t->setToolTip(b.hint);
    t->setObjectName(QString("SpeedButton%1").arg(b.index));
    t->setFixedHeight(30);
    t->setAutoRaise(false);
    SpeedButton[b.index] = t;
    bar->addWidget(t);
  }
  ComboBox1 = new QComboBox;
  ComboBox1->setToolTip("Element's list");
  bar->addWidget(ComboBox1, 1);
  main->addLayout(bar);
  auto* style = new QHBoxLayout;
  SpeedButton[4] = new QToolButton;
  SpeedButton[4]->setText("Line");
  SpeedButton[4]->setToolTip("Graphics settings");
  SpeedButton[5] = new QToolButton;
  SpeedButton[5]->setText("Pattern");
  SpeedButton[5]->setToolTip("Graphics settings");
  Edit1 = new QLineEdit;
  Edit1->setToolTip("Text stromg");
  style->addWidget(SpeedButton[4]);
  style->addWidget(SpeedButton[5]);
  style->addWidget(Edit1, 1);
  main->addLayout(style);

  kindMenu_ = new QMenu(this);
  const char* kinds[3] = {"Polygon", "Line", "Text"};
  for (int k = 0; k < 3; ++k) {
    QAction* a = kindMenu_->addAction(kinds[k]);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, k] { NewElementKind = k; });
  }
  // The add button reacts to the right mouse button as well: it chooses the kind first.
  SpeedButton[1]->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(SpeedButton[1], &QToolButton::customContextMenuRequested, this, [this] {
    for (int k = 0; k < 3; ++k) kindMenu_->actions()[k]->setChecked(k == NewElementKind);
    kindMenu_->exec(QCursor::pos());
    StartAdding(-1);
  });
  connect(SpeedButton[1], &QToolButton::clicked, this, [this] { StartAdding(-1); });
  connect(SpeedButton[2], &QToolButton::clicked, this, [this] { StartEditing(); });
  connect(SpeedButton[3], &QToolButton::clicked, this, [this] {
    if (isVisible()) NoAction();
  });
  connect(SpeedButton[6], &QToolButton::clicked, this, [this] { RemoveActiveElement(); });
  connect(SpeedButton[7], &QToolButton::clicked, this, [this] { RemoveAllElements(); });
  connect(SpeedButton[8], &QToolButton::clicked, this, [this] { ToggleShown(); });
  connect(SpeedButton[4], &QToolButton::clicked, this, [this] { EditLineStyle(); });
  connect(SpeedButton[5], &QToolButton::clicked, this, [this] { EditPattern(); });
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (CurrentElement < 0 || CurrentElement >= static_cast<int>(Elements.size())) return;
    comments& e = Elements[static_cast<size_t>(CurrentElement)];
    e.Text = text.toStdString();
    if (ChartSeries* s = AsSeries(e.Series); s && s->Count() > 0) {
      s->SetLabel(0, text);
      s->Repaint();
    }
  });
  connect(ComboBox1, &QComboBox::activated, this, [this](int index) {
    StoreElementGeometry(CurrentElement);
    CurrentElement = index;
    ShowCurrentElement();
  });
  AskText = [this]() -> std::optional<std::string> {
    bool ok = false;
    const QString t = QInputDialog::getText(this, "Input text", QString(), QLineEdit::Normal, QString(), &ok);
    if (!ok) return std::nullopt;
    return t.toStdString();
  };
  SetModeButtons();
  UpdateStyleButtons();
}

Tmrkfrm::~Tmrkfrm() {
  if (&CurrentMarkup() == this) InstallMarkup(nullptr);
  if (ChartRef) {
    ChartRef->OnBeforeDrawSeries = savedBeforeDraw_;
    RestoreHandlers();
    ChartRef->OnSeriesIndexClick = nullptr;
  }
}

ChartSeries* Tmrkfrm::SeriesOf(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(Elements.size())) return nullptr;
  return AsSeries(Elements[static_cast<size_t>(Index)].Series);
}

Complex Tmrkfrm::ToValues(int X, int Y) const {
  return {ChartRef->BottomAxis().CalcPosPoint(X), ChartRef->LeftAxis().CalcPosPoint(Y)};
}

QPoint Tmrkfrm::ToPixels(const Complex& V) const {
  return {ChartRef->BottomAxis().CalcPosValue(V.Re), ChartRef->LeftAxis().CalcPosValue(V.Im)};
}

// ---------------------------------------------------------------- chart

void Tmrkfrm::FillPolygons(QPainter& Painter) {
  if (!ChartRef) return;
  Painter.save();
  Painter.setClipRect(ChartRef->PlotRect());
  for (int i = 0; i < static_cast<int>(Elements.size()); ++i) {
    ChartSeries* s = SeriesOf(i);
    if (!s || Elements[static_cast<size_t>(i)].Kind != 0 || !s->Active() || s->Count() < 3) continue;
    QPolygon polygon;
    for (int k = 0; k < s->Count(); ++k) polygon << ToPixels({s->XValue(k), s->YValue(k)});
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(s->Brush.ToQBrush());
    Painter.drawPolygon(polygon);
  }
  Painter.restore();
}

void Tmrkfrm::InstallHandlers() {
  if (!ChartRef || handlersInstalled_) return;
  savedDown_ = ChartRef->OnMouseDown;
  savedMove_ = ChartRef->OnMouseMove;
  savedUp_ = ChartRef->OnMouseUp;
  savedZoom_ = ChartRef->AllowZoom;
  savedHitTest_ = ChartRef->SeriesHitTest;
  savedPan_ = ChartRef->AllowPanning;
  // The chart's own zoom and scroll would take the presses that draw.
  ChartRef->AllowZoom = ChartRef->AllowPanning = false;
  ChartRef->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) { ChartMouseDown(b, x, y); };
  ChartRef->OnMouseMove = [this](Qt::KeyboardModifiers, int x, int y) { ChartMouseMove(x, y); };
  ChartRef->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) { ChartMouseUp(b); };
  ChartRef->SeriesHitTest = true;
  ChartRef->OnSeriesIndexClick = [this](Chart&, ChartSeries& s, int i, Qt::MouseButton b, Qt::KeyboardModifiers, int x,
                                        int y) { ChartSeriesClick(s, i, b, x, y); };
  handlersInstalled_ = true;
}

void Tmrkfrm::RestoreHandlers() {
  if (!ChartRef || !handlersInstalled_) return;
  ChartRef->OnMouseDown = savedDown_;
  ChartRef->OnMouseMove = savedMove_;
  ChartRef->OnMouseUp = savedUp_;
  ChartRef->AllowZoom = savedZoom_;
  ChartRef->AllowPanning = savedPan_;
  // The section's own clicks (its station marks) need its own hit test back.
  ChartRef->SeriesHitTest = savedHitTest_;
  ChartRef->OnSeriesIndexClick = nullptr;
  handlersInstalled_ = false;
}

void Tmrkfrm::AttachToChart(Chart* C) {
  if (C == ChartRef) return;
  if (ChartRef) {
    RestoreHandlers();
    ChartRef->OnBeforeDrawSeries = savedBeforeDraw_;
    // The element series move with the toolbox: they are made anew on the new chart.
    for (comments& e : Elements)
      if (e.Series) {
        ChartRef->RemoveSeries(AsSeries(e.Series));
        e.Series = nullptr;
      }
    if (SketchSeries) ChartRef->RemoveSeries(SketchSeries);
    SketchSeries = nullptr;
  }
  ChartRef = C;
  AttachedToModelSection = C != nullptr;
  if (!C) return;
  // A layout rebuilt frees the section and the element series with it.
  connect(C, &QObject::destroyed, this, [this, C] {
    if (ChartRef != C) return;
    for (comments& e : Elements) e.Series = nullptr;
    SketchSeries = nullptr;
    handlersInstalled_ = false;
    savedBeforeDraw_ = nullptr;
    ChartRef = nullptr;
    AttachedToModelSection = false;
    Mode = 0;
    DragPointIndex = -1;
  });
  // The section's own drawing comes first, then the fills of the polygons.
  savedBeforeDraw_ = C->OnBeforeDrawSeries;
  C->OnBeforeDrawSeries = [this](QPainter& p) {
    if (savedBeforeDraw_) savedBeforeDraw_(p);
    FillPolygons(p);
  };
  if (isVisible()) CreateElementSeries(-1);
  if (Mode == 1 || Mode == 2) InstallHandlers();
}

void Tmrkfrm::AttachToModelSection(po& P) {
  AttachToChart(P.ModelSection);
}

void Tmrkfrm::Redraw() {
  CreateElementSeries(-1);
  RefreshElementList();
  if (ChartRef) ChartRef->Repaint();
}

void Tmrkfrm::CreateElementSeries(int Index) {
  if (!ChartRef || Index >= static_cast<int>(Elements.size())) return;
  for (comments& e : Elements) {
    if (e.Series) continue;
    ChartSeries* s = ChartRef->AddSeries(SeriesKind::Line);
    MarkAsElement(s, e.Kind);
    if (!e.Style.empty()) SeriesStyleFromText(s, e.Style);
    if (e.Kind == 2) s->Pointer.Style = psSmallDot;
    s->SetActive(shown_);
    for (size_t i = 0; i < e.Points.size(); ++i)
      s->AddXY(e.Points[i].Re, e.Points[i].Im, e.Kind == 2 && i == 0 ? QString::fromStdString(e.Text) : QString());
    e.Series = s;
  }
}

void Tmrkfrm::StoreElementGeometry(int Index) {
  if (Index >= static_cast<int>(Elements.size())) return;
  for (int i = 0; i < static_cast<int>(Elements.size()); ++i) {
    if (Index >= 0 && i != Index) continue;
    comments& e = Elements[static_cast<size_t>(i)];
    ChartSeries* s = AsSeries(e.Series);
    if (!s) continue;
    e.Style = SeriesStyleToText(*s);
    SeriesStyleFromText(s, e.Style);
    e.Text = e.Kind == 2 && s->Count() > 0 ? s->Label(0).toStdString() : std::string();
    e.Points.clear();
    for (int k = 0; k < s->Count(); ++k) e.Points.push_back({s->XValue(k), s->YValue(k)});
  }
}

void Tmrkfrm::ClearElements() {
  for (comments& e : Elements)
    if (e.Series && ChartRef) ChartRef->RemoveSeries(AsSeries(e.Series));
  Elements.clear();
  CurrentElement = -1;
}

int Tmrkfrm::DeleteElement(int Index) {
  if (Elements.empty()) return 0;
  const int last = static_cast<int>(Elements.size()) - 1;
  if (Index > last || Index < 0) return last;
  if (ChartSeries* s = SeriesOf(Index); s && ChartRef) ChartRef->RemoveSeries(s);
  Elements.erase(Elements.begin() + Index);
  const int newLast = static_cast<int>(Elements.size()) - 1;
  if (CurrentElement > newLast) CurrentElement = newLast;
  return newLast;
}

ChartSeries* Tmrkfrm::NewElementSeries(int Kind) {
  ChartSeries* s = ChartRef->AddSeries(SeriesKind::Line);
  MarkAsElement(s, Kind);
  s->Marks.Visible = false;
  return s;
}

void Tmrkfrm::AddElement(comments Element) {
  if (!ChartRef || !SketchSeries) return;
  const int n = SketchSeries->Count();
  // The style of the last element of the same kind goes on.
  const comments* earlier = nullptr;
  for (const comments& e : Elements)
    if (e.Kind == Element.Kind) earlier = &e;
  const std::string earlierStyle = earlier && earlier->Series ? SeriesStyleToText(*AsSeries(earlier->Series)) : "";
  const auto dropSketch = [this] {
    ChartRef->RemoveSeries(SketchSeries);
    SketchSeries = nullptr;
  };
  ChartSeries* s = nullptr;
  if (Element.Kind == 0) {
    if (n < 5) return dropSketch();  // fewer than three vertices
    s = NewElementSeries(0);
    if (!earlierStyle.empty()) {
      SeriesStyleFromText(s, earlierStyle);
    } else {
      s->SeriesColor = kColorBlack;
      s->Pen.Color = kColorBlack;
      s->Brush.Color = kColorBlack;
      s->Brush.Style = bsDiagCross;
    }
    for (int i = 0; i + 2 < n; ++i) s->AddXY(SketchSeries->XValue(i), SketchSeries->YValue(i));
    s->AddXY(SketchSeries->XValue(0), SketchSeries->YValue(0));
  } else if (Element.Kind == 1) {
    if (n < 3) return dropSketch();
    s = NewElementSeries(1);
    if (!earlierStyle.empty()) {
      SeriesStyleFromText(s, earlierStyle);
    } else {
      s->SeriesColor = kColorBlack;
      s->Pen.Color = kColorBlack;
      s->Pointer.Visible = false;
    }
    for (int i = 0; i + 1 < n; ++i) s->AddXY(SketchSeries->XValue(i), SketchSeries->YValue(i));
  } else {
    if (n < 1) return dropSketch();
    const std::optional<std::string> text = AskText ? AskText() : std::nullopt;
    if (!text || text->empty()) return dropSketch();
    s = NewElementSeries(2);
    s->Pointer.Style = psSmallDot;
    s->Marks.Visible = true;
    s->Marks.Transparent = true;
    s->Marks.Callout.Length = 0;
    s->Marks.Callout.ArrowHeadSize = 0;
    s->Marks.ArrowLength = 0;
    if (!earlierStyle.empty())
      SeriesStyleFromText(s, earlierStyle);
    else
      s->SeriesColor = kColorBlack;
    Element.Text = *text;
    s->AddXY(SketchSeries->XValue(0), SketchSeries->YValue(0), QString::fromStdString(*text));
  }
  dropSketch();
  Element.Series = s;
  Element.Points.clear();
  for (int k = 0; k < s->Count(); ++k) Element.Points.push_back({s->XValue(k), s->YValue(k)});
  Element.Style = SeriesStyleToText(*s);
  Elements.push_back(std::move(Element));
  CurrentElement = static_cast<int>(Elements.size()) - 1;
  RefreshElementList();
  StartEditing();
}

// ---------------------------------------------------------------- styles

void Tmrkfrm::EditLineStyle() {
  ChartSeries* s = SeriesOf(CurrentElement);
  if (!s || !ChartRef) return;
  if (Elements[static_cast<size_t>(CurrentElement)].Kind == 2) {
    EditMarks(s->Marks, this);
  } else if (EditPen(s->Pen, this) && s->Pen.Color != kColorDefault) {
    // The element's colour is its line's.
    s->SeriesColor = s->Pen.Color;
  }
  StoreElementGeometry(CurrentElement);
  ChartRef->Repaint();
}

void Tmrkfrm::EditPattern() {
  ChartSeries* s = SeriesOf(CurrentElement);
  if (!s || !ChartRef) return;
  if (EditBrush(s->Brush, this)) StoreElementGeometry(CurrentElement);
  ChartRef->Repaint();
}

// ---------------------------------------------------------------- list and modes

void Tmrkfrm::SetModeButtons() {
  // The button of the active mode is shown flat, the other two raised.
  const int active = Mode == 1 ? 1 : Mode == 2 ? 2 : 3;
  for (int b : {1, 2, 3}) SpeedButton[b]->setAutoRaise(b == active);
}

void Tmrkfrm::RefreshElementList() {
  if (ComboBox1->count() != static_cast<int>(Elements.size())) ComboBox1->clear();
  ComboBox1->setEnabled(Elements.size() > 1);
  if (Elements.empty()) {
    RestoreHandlers();
    Mode = 0;
    DragPointIndex = -1;
    SetModeButtons();
  } else {
    int counts[3] = {0, 0, 0};
    const char* names[3] = {"Poly ", "Line ", "Text "};
    for (size_t i = 0; i < Elements.size(); ++i) {
      const int k = std::clamp(Elements[i].Kind, 0, 2);
      const QString text = QString("%1%2").arg(names[k]).arg(++counts[k]);
      if (ComboBox1->count() > static_cast<int>(i))
        ComboBox1->setItemText(static_cast<int>(i), text);
      else
        ComboBox1->addItem(text);
    }
    CurrentElement = std::min(std::max(0, CurrentElement), static_cast<int>(Elements.size()) - 1);
    ComboBox1->setCurrentIndex(CurrentElement);
  }
  ShowCurrentElement();
}

void Tmrkfrm::ShowCurrentElement() {
  for (int i = 0; i < static_cast<int>(Elements.size()); ++i)
    if (ChartSeries* s = SeriesOf(i)) {
      s->Pointer.Visible = Mode != 0 && i == CurrentElement;
      s->Repaint();
    }
  UpdateStyleButtons();
}

void Tmrkfrm::UpdateStyleButtons() {
  const bool any = CurrentElement >= 0 && CurrentElement < static_cast<int>(Elements.size());
  const int kind = any ? Elements[static_cast<size_t>(CurrentElement)].Kind : -1;
  SpeedButton[4]->setVisible(any);
  SpeedButton[4]->setText(kind == 2 ? "Format" : "Line");
  SpeedButton[5]->setVisible(kind == 0);
  Edit1->setVisible(kind == 2);
  if (kind == 2) Edit1->setText(QString::fromStdString(Elements[static_cast<size_t>(CurrentElement)].Text));
}

void Tmrkfrm::StartAdding(int Kind) {
  if (Kind >= 0) NewElementKind = Kind;
  InstallHandlers();
  Mode = 1;
  DragPointIndex = -1;
  SetModeButtons();
  ShowCurrentElement();
}

void Tmrkfrm::StartEditing() {
  if (Elements.empty()) return;
  InstallHandlers();
  Mode = 2;
  DragPointIndex = -1;
  SetModeButtons();
  ShowCurrentElement();
}

void Tmrkfrm::NoAction() {
  RestoreHandlers();
  if (SketchSeries && ChartRef) ChartRef->RemoveSeries(SketchSeries);
  SketchSeries = nullptr;
  Mode = 0;
  DragPointIndex = -1;
  SetModeButtons();
  ShowCurrentElement();
}

void Tmrkfrm::RemoveActiveElement() {
  if (Elements.empty()) return;
  DeleteElement(ComboBox1->currentIndex() >= 0 ? ComboBox1->currentIndex() : CurrentElement);
  RefreshElementList();
  if (ChartRef) ChartRef->Repaint();
}

void Tmrkfrm::RemoveAllElements() {
  if (Elements.empty()) return;
  ClearElements();
  RefreshElementList();
  if (ChartRef) ChartRef->Repaint();
}

void Tmrkfrm::ToggleShown() {
  shown_ = !shown_;
  SpeedButton[8]->setAutoRaise(!shown_);
  for (int i = 0; i < static_cast<int>(Elements.size()); ++i)
    if (ChartSeries* s = SeriesOf(i)) s->SetActive(shown_);
  if (ChartRef) ChartRef->Repaint();
}

// ---------------------------------------------------------------- mouse

void Tmrkfrm::ChartMouseDown(Qt::MouseButton Button, int X, int Y) {
  if (Mode != 1 || !ChartRef) return;
  const Complex v = ToValues(X, Y);
  if (!SketchSeries) {
    SketchSeries = ChartRef->AddSeries(SeriesKind::Line);
    SketchSeries->SeriesColor = ChartRgb(255, 0, 0);
    SketchSeries->ShowInLegend = false;
    SketchSeries->ClickableLine = false;
    SketchSeries->NotClickable = true;
    SketchSeries->NoMenu = true;
    SketchSeries->Pointer.Visible = true;
    SketchSeries->Pointer.Style = psCircle;
    SketchSeries->Pointer.HorizSize = SketchSeries->Pointer.VertSize = 2;
    SketchSeries->ExcludeFromAutoX = SketchSeries->ExcludeFromAutoY = true;
    DragPointIndex = 0;
  }
  if (NewElementKind == 1 || NewElementKind == 2) {
    SketchSeries->AddXY(v.Re, v.Im);
    if (NewElementKind == 1 && DragPointIndex == 0) SketchSeries->AddXY(v.Re, v.Im);
  } else if (SketchSeries->Count() == 0) {
    for (int i = 0; i < 3; ++i) SketchSeries->AddXY(v.Re, v.Im);
  } else {
    const int n = SketchSeries->Count();
    SketchSeries->SetXValue(n - 2, v.Re);
    SketchSeries->SetYValue(n - 2, v.Im);
    SketchSeries->AddXY(SketchSeries->XValue(0), SketchSeries->YValue(0));
  }
  SketchSeries->Repaint();
  ++DragPointIndex;
  const bool complete = Button == Qt::RightButton || (Button == Qt::LeftButton && NewElementKind == 2);
  if (!complete) return;
  comments e;
  e.Kind = NewElementKind;
  AddElement(e);
  DragPointIndex = -1;
}

void Tmrkfrm::ChartMouseMove(int X, int Y) {
  if (!ChartRef) return;
  const Complex v = ToValues(X, Y);
  if (Mode == 1 && DragPointIndex >= 0 && SketchSeries && DragPointIndex < SketchSeries->Count()) {
    SketchSeries->SetXValue(DragPointIndex, v.Re);
    SketchSeries->SetYValue(DragPointIndex, v.Im);
    if (NewElementKind == 0) {
      const int last = SketchSeries->Count() - 1;
      SketchSeries->SetXValue(last, SketchSeries->XValue(0));
      SketchSeries->SetYValue(last, SketchSeries->YValue(0));
    }
    SketchSeries->Repaint();
    return;
  }
  if (Mode != 2 || DragPointIndex == -1) return;
  ChartSeries* s = SeriesOf(CurrentElement);
  if (!s) return;
  comments& e = Elements[static_cast<size_t>(CurrentElement)];
  if (DragPointIndex >= 0 && DragPointIndex < s->Count()) {
    s->SetXValue(DragPointIndex, v.Re);
    s->SetYValue(DragPointIndex, v.Im);
    // A polygon's closing vertex is its first one.
    if (e.Kind == 0 && s->Count() > 1) {
      const int last = s->Count() - 1;
      if (DragPointIndex == 0 || DragPointIndex == last) {
        const int other = DragPointIndex == 0 ? last : 0;
        s->SetXValue(other, v.Re);
        s->SetYValue(other, v.Im);
      }
    }
  } else if (DragPointIndex == -999) {
    for (int k = 0; k < s->Count(); ++k) {
      const QPoint p = ToPixels({s->XValue(k), s->YValue(k)});
      const Complex moved = ToValues(p.x() + static_cast<int>(X - LastMouseX), p.y() + static_cast<int>(Y - LastMouseY));
      s->SetXValue(k, moved.Re);
      s->SetYValue(k, moved.Im);
    }
    LastMouseX = X;
    LastMouseY = Y;
  }
  e.Points.clear();
  for (int k = 0; k < s->Count(); ++k) e.Points.push_back({s->XValue(k), s->YValue(k)});
  s->Repaint();
}

void Tmrkfrm::ChartMouseUp(Qt::MouseButton Button) {
  if (Mode == 1 && Button == Qt::LeftButton && SketchSeries && (NewElementKind == 0 || NewElementKind == 1)) return;
  DragPointIndex = -1;
}

void Tmrkfrm::ChartSeriesClick(ChartSeries& Series, int Index, Qt::MouseButton Button, int X, int Y) {
  const int before = CurrentElement;
  if (Mode == 2 && Button == Qt::LeftButton) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(Elements.size()); ++i)
      if (SeriesOf(i) == &Series) found = i;
    if (found >= 0) {
      int c = Index;
      const int kind = Elements[static_cast<size_t>(found)].Kind;
      if (kind == 1 && ChartRef->SegmentClicked) c = -999;
      if ((kind == 0 || kind == 1) && c != -999 && c >= 0 && c < Series.Count()) {
        const QPoint p = ToPixels({Series.XValue(c), Series.YValue(c)});
        if (std::hypot(p.x() - X, p.y() - Y) > 5) c = -999;
      }
      CurrentElement = found;
      LastMouseX = X;
      LastMouseY = Y;
      DragPointIndex = c;
    } else {
      DragPointIndex = -1;
    }
  }
  if (CurrentElement != before) {
    ComboBox1->setCurrentIndex(CurrentElement);
    ShowCurrentElement();
  }
}

// ---------------------------------------------------------------- life

void Tmrkfrm::Launch(Chart* Section, QWidget* MainWindow) {
  if (!Section) return;
  for (comments& e : Elements) e.Series = nullptr;
  if (Section != ChartRef) AttachToChart(Section);
  if (Elements.empty()) {
    if (MainWindow) move(MainWindow->geometry().topLeft() + QPoint(20, 20));
  } else {
    CreateElementSeries(-1);
  }
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  show();
}

void Tmrkfrm::showEvent(QShowEvent* e) {
  Visible = true;
  if (Elements.empty()) CurrentElement = 0;
  CreateElementSeries(-1);
  RefreshElementList();
  QWidget::showEvent(e);
}

void Tmrkfrm::closeEvent(QCloseEvent* e) {
  StoreElementGeometry(-1);
  for (comments& el : Elements)
    if (el.Series && ChartRef) {
      ChartRef->RemoveSeries(AsSeries(el.Series));
      el.Series = nullptr;
    }
  NoAction();
  Visible = false;
  if (ChartRef) ChartRef->Repaint();
  QWidget::closeEvent(e);
}
