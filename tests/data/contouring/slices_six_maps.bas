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
dim mm(6) As Object
Dim ContourMap As Object
SurferApp.GridData(DataFile:="/w k/data0.dat2",OutGrid:="/w k/tmp2.grd",ShowReport:=false,xCol:=1,yCol:=2,zCol:=3,NumCols:=50,NumRows:=40,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)
SurferApp.GridBlank(InGrid:= "/w k/tmp2.grd",BlankFile:= "/w k/data0.bln",OutGrid:= "/w k/tmp21.grd",OutFmt:=1)
Set map = Plot1.Shapes.AddContourMap(GridFileName:="/w k/tmp21.grd")
map.Name="Slice 10"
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
SurferApp.GridData(DataFile:="/w k/data1.dat2",OutGrid:="/w k/tmp2.grd",ShowReport:=false,xCol:=1,yCol:=2,zCol:=3,NumCols:=50,NumRows:=40,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)
SurferApp.GridBlank(InGrid:= "/w k/tmp2.grd",BlankFile:= "/w k/data1.bln",OutGrid:= "/w k/tmp22.grd",OutFmt:=1)
Set map = Plot1.Shapes.AddContourMap(GridFileName:="/w k/tmp22.grd")
map.Name="Slice 20"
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
ContourMap.ShowColorScale=false
Set mm(1)=map
SurferApp.GridData(DataFile:="/w k/data2.dat2",OutGrid:="/w k/tmp2.grd",ShowReport:=false,xCol:=1,yCol:=2,zCol:=3,NumCols:=50,NumRows:=40,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)
SurferApp.GridBlank(InGrid:= "/w k/tmp2.grd",BlankFile:= "/w k/data2.bln",OutGrid:= "/w k/tmp23.grd",OutFmt:=1)
Set map = Plot1.Shapes.AddContourMap(GridFileName:="/w k/tmp23.grd")
map.Name="Slice 30"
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
ContourMap.ShowColorScale=false
Set mm(2)=map
SurferApp.GridData(DataFile:="/w k/data3.dat2",OutGrid:="/w k/tmp2.grd",ShowReport:=false,xCol:=1,yCol:=2,zCol:=3,NumCols:=50,NumRows:=40,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)
SurferApp.GridBlank(InGrid:= "/w k/tmp2.grd",BlankFile:= "/w k/data3.bln",OutGrid:= "/w k/tmp24.grd",OutFmt:=1)
Set map = Plot1.Shapes.AddContourMap(GridFileName:="/w k/tmp24.grd")
map.Name="Slice 40"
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
ContourMap.ShowColorScale=false
Set mm(3)=map
SurferApp.GridData(DataFile:="/w k/data4.dat2",OutGrid:="/w k/tmp2.grd",ShowReport:=false,xCol:=1,yCol:=2,zCol:=3,NumCols:=50,NumRows:=40,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)
SurferApp.GridBlank(InGrid:= "/w k/tmp2.grd",BlankFile:= "/w k/data4.bln",OutGrid:= "/w k/tmp25.grd",OutFmt:=1)
Set map = Plot1.Shapes.AddContourMap(GridFileName:="/w k/tmp25.grd")
map.Name="Slice 50"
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
ContourMap.ShowColorScale=false
Set mm(4)=map
SurferApp.GridData(DataFile:="/w k/data5.dat2",OutGrid:="/w k/tmp2.grd",ShowReport:=false,xCol:=1,yCol:=2,zCol:=3,NumCols:=50,NumRows:=40,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)
SurferApp.GridBlank(InGrid:= "/w k/tmp2.grd",BlankFile:= "/w k/data5.bln",OutGrid:= "/w k/tmp26.grd",OutFmt:=1)
Set map = Plot1.Shapes.AddContourMap(GridFileName:="/w k/tmp26.grd")
map.Name="Slice 60"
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
ContourMap.ShowColorScale=false
Set mm(5)=map
Dim xmin As Double
Dim ymin As Double
Dim xmax As Double
Dim ymax As Double
xmin = 1000000000
ymin = 1000000000
xmax = -1000000000
ymax = -1000000000
Dim i as Integer
For i = 0 To 5
If xmin>mm(i).xMin Then xmin=mm(i).xMin
If ymin>mm(i).yMin Then ymin=mm(i).yMin
If xmax<mm(i).xMax Then xmax=mm(i).xMax
If ymax<mm(i).yMax Then ymax=mm(i).yMax
Next
For i = 0 To 5
mm(i).SetLimits(xmin,xmax,ymin,ymax)
Next
mm(0).xMapPerPU=mm(0).xMapPerPU*2
mm(0).yMapPerPU=mm(0).yMapPerPU*2
For i = 1 To 5
mm(i).xMapPerPU=mm(0).xMapPerPU
mm(i).yMapPerPU=mm(0).yMapPerPU
mm(i).width=mm(0).width
mm(i).height=mm(0).height
Next
mm(0).Left=0
mm(0).top=11
For i = 0 To 5
Select Case i
Case 1
mm(i).Left=mm(0).Left+mm(0).width+mm(0).width/10
mm(i).top=mm(0).top
Case 2
mm(i).top=mm(0).top-mm(0).height-mm(0).height/10
mm(i).left=mm(0).left
Case 3
mm(i).Left=mm(0).Left+mm(0).width+mm(0).width/10
mm(i).top=mm(2).top
Case 4
mm(i).top=mm(2).top-mm(2).height-mm(2).height/10
mm(i).left=mm(0).left
Case 5
mm(i).Left=mm(0).Left+mm(0).width+mm(0).width/10
mm(i).top=mm(4).top
Case 6
mm(i).top=mm(4).top-mm(2).height-mm(4).height/10 
mm(i).left=mm(0).left
Case 7
mm(i).Left=mm(0).Left+mm(0).width+mm(0).width/10
mm(i).top=mm(6).top
End Select
Next
End Sub
