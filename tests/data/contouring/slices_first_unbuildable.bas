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
Dim map As Object
dim mm(2) As Object
Dim ContourMap As Object
SurferApp.GridData(DataFile:="/w k/data0.dat2",OutGrid:="/w k/tmp2.grd",ShowReport:=false,xCol:=1,yCol:=2,zCol:=3,NumCols:=50,NumRows:=40,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)
SurferApp.GridBlank(InGrid:= "/w k/tmp2.grd",BlankFile:= "/w k/data0.bln",OutGrid:= "/w k/tmp21.grd",OutFmt:=1)
Set map = Plot1.Shapes.AddContourMap(GridFileName:="/w k/tmp21.grd")
map.Name="Slice 200"
Map.Axes.Item(1).Title="X"
Map.Axes.Item(3).Title="Y"
Set ContourMap=map.OverLays.Item(1)
ContourMap.Levels.LoadFile("/w k/cont.lvl")
ContourMap.Levels.Item(1).Fill.ForeColor=RGB(255,0,0)
ContourMap.Levels.Item(1).ShowLabel=false
ContourMap.Levels.Item(2).Fill.ForeColor=RGB(0,255,0)
ContourMap.Levels.Item(2).ShowLabel=false
ContourMap.Levels.Item(3).Fill.ForeColor=RGB(0,0,255)
ContourMap.Levels.Item(3).ShowLabel=false
ContourMap.BlankFill.ForeColor=srfColorwhite
ContourMap.BlankFill.Pattern="None"
map.BackgroundFill.ForeColor=RGB(255,0,0)
map.BackgroundFill.Pattern="None"
ContourMap.FillContours=true
ContourMap.ShowColorScale=true
ContourMap.ColorScale.Top=11
ContourMap.ColorScale.left=-ContourMap.ColorScale.width*2
ContourMap.ColorScale.FirstLabel=2
Set mm(0)=map
End Sub
