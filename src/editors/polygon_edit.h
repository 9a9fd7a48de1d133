#pragma once

#include "core/arrays.h"
#include "core/polygon_records.h"

// Topological edits of a polygon model (bodies + shared nodes). An operation
// that answers false may leave the model partly changed: the caller keeps a
// working copy before the edit and restores it after a false answer.
//
// Removing a node shifts the later nodes down and decrements every larger
// index in every sub-polygon.

void RemoveNode(int n, AllSpolygon& model, Tnodes& nodes);

bool AddPolygon(arofcomplexM points, AllSpolygon& model, Tnodes& nodes);
bool AddSubPolygon(int startNode, int endNode, int body, bool reverse, Tnodes& nodes, AllSpolygon& model,
                   arofcomplexM polyline);
bool AddSubPolygonToBase(int startNode, int endNode, int body, bool reverse, Tnodes& nodes,
                         AllSpolygon& model, const arofcomplexM& polyline, double bottom, double top,
                         double right, double left);
bool DivideSubPolygon(int a, int b, int body, int& shapeId, Tnodes& nodes, AllSpolygon& model);
bool InsertNodeOnEdge(int a, int b, int body, double sx, double sz, Tnodes& nodes, AllSpolygon& model,
                      Complex point);
bool DeleteNode(int n, int body, AllSpolygon& model, Tnodes& nodes);
bool CoupleNodes(int a, int b, int bodyA, Tnodes& nodes, AllSpolygon& model, int bodyB);
bool UncoupleNode(int n, int body, AllSpolygon& model, Tnodes& nodes);
bool DeleteSubPolygon(int sub, int body, AllSpolygon& model, Tnodes& nodes);
bool UncoupleSubPolygon(int sub, int body, AllSpolygon& model, Tnodes& nodes);
void SplitBodyIntoParts(int body, AllSpolygon& model, Tnodes& nodes);
void PruneOutlineNodes(AllSpolygon& model, Tnodes& nodes);
// relief as (x, depth) points.
bool ConstrainNodeMove(int n, const arofcomplexM& relief, bool hasRelief, const Tnodes& nodes,
                       const AllSpolygon& model, double& z, double& x, double bottom, double top,
                       double right, double left);
void FollowSurface(int n, bool hasRelief, AllSpolygon& model, const Tnodes& nodes);

struct ModelBox {
  double Left = 0.0;
  double Right = 1000.0;
  double Top = 0.0;
  double Bottom = 100.0;
  friend bool operator==(const ModelBox&, const ModelBox&) = default;
};
void RefitOutlineToBox(const arofcomplexM& relief, bool hasRelief, AllSpolygon& model, Tnodes& nodes,
                       const ModelBox& newBox, const ModelBox& oldBox);
