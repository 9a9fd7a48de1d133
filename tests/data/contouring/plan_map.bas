Sub Main
Dim SurferApp As Object
Dim Plot1 As Object
On Error GoTo createnew
Set SurferApp = GetObject(, "Surfer.Application")
On Error GoTo 0
GoTo skipnew
createnew:
Set SurferApp = CreateObject("Surfer.Application")
skipnew:
Set Plot1 = SurferApp.Documents.Add
SurferApp.WindowState=srfWindowStateMaximized
SurferApp.Visible = True
SurferApp.GridData(DataFile:="/w k/tmp.dat",OutGrid:="/w k/tmp.grd",ShowReport:=false,xCol:=1,yCol:=2,zCol:=3,NumCols:=100,NumRows:=100,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)
Dim map As Object
Set map = Plot1.Shapes.AddContourMap(GridFileName:="/w k/tmp.grd")
map.Visible = false
Map.Axes(1).Title ="X"
Map.Axes(3).Title ="Z"
Dim ContourMap As Object
Set ContourMap=map.OverLays.Item(1)
ContourMap.SmoothContours=4
ContourMap.FillContours=false
ContourMap.ShowColorScale=false
ContourMap.Levels.LoadFile("/w k/tmp.lvl")
ContourMap.Levels.Item(1).Fill.ForeColor=RGB(255,0,0)
ContourMap.Levels.Item(1).Line.ForeColor=RGB(0,0,0)
ContourMap.Levels.Item(1).ShowLabel=false
ContourMap.Levels.Item(2).Fill.ForeColor=RGB(0,255,0)
ContourMap.Levels.Item(2).Line.ForeColor=RGB(0,0,0)
ContourMap.Levels.Item(2).Line.Style="invisible"
ContourMap.Levels.Item(2).ShowLabel=false
ContourMap.BlankFill.ForeColor=srfColorwhite
ContourMap.BlankFill.Pattern="solid"
map.BackgroundFill.ForeColor=RGB(255,0,0)
map.BackgroundFill.Pattern="solid"
ContourMap.FillContours=true
ContourMap.ShowColorScale=true
ContourMap.Visible=true
SurferApp.ActiveWindow.Zoom(1)
ContourMap.ColorScale.FirstLabel=1
Set  Map1=Plot1.Shapes.AddBaseMap("/w k/tmp.bln","Defaults=1,AreasToCurves=0")
Map1.Visible=false
Map1.Axes.Item(1).ShowLabels=false
Map1.Axes.Item(1).MajorTickLength=0
Map1.Axes.Item(2).ShowLabels=false
Map1.Axes.Item(2).MajorTickLength=0
Map1.Axes.Item(3).ShowLabels=false
Map1.Axes.Item(3).MajorTickLength=0
Map1.Axes.Item(4).ShowLabels=false
Map1.Axes.Item(4).MajorTickLength=0
Map.Axes.Item(2).ShowLabels=false
Map.Axes.Item(2).MajorTickLength=0
Map.Axes.Item(4).ShowLabels=false
Map.Axes.Item(4).MajorTickLength=0
Set BLNMap=Map1.OverLays.Item(1)
BLNMap.Fill.ForeColor=srfColorwhite
BLNMap.Fill.Pattern="solid"
map.Visible=true
Map1.Visible=true
End Sub
