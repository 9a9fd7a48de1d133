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
Dim map1 As Object
dim map  As Object
dim surf  As Object
dim box  As Object
dim surf1  As Object
dim cmap1  As Object
SurferApp.GridData(DataFile:="/w k/box.dat",OutGrid:="/w k/box.grd",ShowReport:=false,xCol:=1,yCol:=2,zCol:=3,NumCols:=50,NumRows:=40,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)
Dim mm(2) As Object
SurferApp.GridData(DataFile:="/w k/data0.dat1",OutGrid:="/w k/tmp1.grd",ShowReport:=false,xCol:=1,yCol:=2,zCol:=3,NumCols:=50,NumRows:=40,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)
SurferApp.GridBlank(InGrid:= "/w k/tmp1.grd",BlankFile:= "/w k/data0.bln",OutGrid:= "/w k/tmp11.grd",OutFmt:=1)
SurferApp.GridData(DataFile:="/w k/data0.dat2",OutGrid:="/w k/tmp2.grd",ShowReport:=false,xCol:=1,yCol:=2,zCol:=3,NumCols:=50,NumRows:=40,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)
SurferApp.GridBlank(InGrid:= "/w k/tmp2.grd",BlankFile:= "/w k/data0.bln",OutGrid:= "/w k/tmp21.grd",OutFmt:=1)
Set box=Plot1.Shapes.AddSurface("/w k/box.grd")
box.ColorModulation=2
set surf1=box.OverLays.Item(1)
surf1.visible=false
set map=Plot1.Shapes.AddSurface("/w k/tmp11.grd")
map.ColorModulation=2
set surf=map.OverLays.Item(1)
surf.lowerColor=srfColorwhite
surf.ShowColorScale=false
Map.Axes.Item(1).Title="X"
Map.Axes.Item(3).Title="Y"
Map.Axes.Item(5).Title="Z"
set  map1=Plot1.Shapes.AddContourMap("/w k/tmp21.grd")
set ContourMap=map1.OverLays.Item(1)
ContourMap.Levels.LoadFile("/w k/cont.lvl")
ContourMap.Levels.Item(1).Fill.ForeColor=RGB(255,0,0)
ContourMap.Levels.Item(1).ShowLabel=false
ContourMap.Levels.Item(2).Fill.ForeColor=RGB(0,255,0)
ContourMap.Levels.Item(2).ShowLabel=false
ContourMap.Levels.Item(3).Fill.ForeColor=RGB(0,0,255)
ContourMap.Levels.Item(3).ShowLabel=false
ContourMap.BlankFill.ForeColor=srfColorwhite
ContourMap.BlankFill.Pattern="None"
map1.BackgroundFill.ForeColor=RGB(255,0,0)
map1.BackgroundFill.Pattern="None"
ContourMap.FillContours=true
ContourMap.ShowColorScale=true
ContourMap.ColorScale.Top=11
ContourMap.ColorScale.left=-ContourMap.ColorScale.width*2
ContourMap.ColorScale.FirstLabel=2
map.Selected= True
map1.Selected= True
box.Selected=true
set cmap1=Plot1.Selection.OverlayMaps
cmap1.Name="Slice 200"
cmap1.selected=false
set mm(0)=cmap1
End Sub
