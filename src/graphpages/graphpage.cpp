#include "graphpages/graphpage.h"

namespace quillora {
namespace {

// Everything before the graph's JSON: the style sheet, the two scripts, the empty
// drawing surface, the zoom panel, the hint, and the start of the inline script.
// Non-ASCII glyphs are written as character references to keep this text ASCII.
constexpr char kPageHead[] = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<style>
html, body { width: 100%; height: 100%; margin: 0; padding: 0; overflow: hidden; background: #1a1a2e; }
svg { display: block; width: 100%; height: 100%; cursor: grab; }
svg:active { cursor: grabbing; }
.node circle { stroke: #fff; stroke-width: 1.5px; cursor: pointer; }
.node circle:hover, .node circle:focus { stroke: #0af; stroke-width: 3px; outline: none; }
.node text { fill: #e0e0e0; font: 11px -apple-system, sans-serif; pointer-events: none; }
.link { stroke: #555; stroke-opacity: 0.6; }
.zoom-controls {
  position: fixed; right: 12px; bottom: 12px; display: flex; flex-direction: column; gap: 4px;
  background: rgba(20, 20, 30, 0.85); border: 1px solid rgba(255, 255, 255, 0.08); border-radius: 8px;
  padding: 4px; backdrop-filter: blur(8px);
}
.zoom-controls button {
  width: 28px; height: 28px; border: none; border-radius: 4px; padding: 0; background: transparent;
  color: #e0e0e0; font-size: 14px; font-weight: 600; text-align: center; cursor: pointer;
}
.zoom-controls button:hover { background: rgba(255, 255, 255, 0.08); }
.zoom-level {
  font: 10px -apple-system, sans-serif; color: rgba(255, 255, 255, 0.45); text-align: center;
  padding: 2px 0; user-select: none;
}
.hint {
  position: fixed; left: 12px; bottom: 12px; font: 10px -apple-system, sans-serif;
  color: rgba(255, 255, 255, 0.35); user-select: none;
}
</style>
<script src="/qwebchannel.js"></script>
<script src="/d3.v7.min.js" integrity="@INTEGRITY@" crossorigin="anonymous"></script>
</head>
<body>
<svg role="group" aria-label="Knowledge graph"></svg>
<div class="zoom-controls">
<button id="zoom-in" title="Zoom in" aria-label="Zoom in">+</button>
<div id="zoom-level" class="zoom-level" role="status" aria-label="Zoom level">100%</div>
<button id="zoom-out" title="Zoom out" aria-label="Zoom out">&#x2212;</button>
<button id="zoom-reset" title="Reset" aria-label="Reset zoom">&#x2922;</button>
</div>
<div class="hint" aria-hidden="true">Scroll to zoom &#xb7; drag to pan</div>
<script>
const data = )html";

// Everything after the JSON. The channel comes up first, on its own, so clicks
// reach the application as soon as it is ready and no earlier; d3 then lays out,
// draws and handles zoom and drag. Labels are set as text, never as markup. Each
// circle is a button named by its label, so a screen reader (and anything reading
// the accessibility tree) finds a node by its name and where it is drawn; Tab
// reaches it and Enter or Space opens it, as a click does.
constexpr char kPageTail[] = R"html(;
let graphBridge = null;
if (typeof QWebChannel === 'function' && window.qt && qt.webChannelTransport) {
  new QWebChannel(qt.webChannelTransport, function (channel) { graphBridge = channel.objects.graphBridge; });
}

const width = window.innerWidth;
const height = window.innerHeight;
// A Map, so a type such as "constructor" finds no inherited entry and takes the default.
const colorMap = new Map([
  ['person', '#4fc3f7'], ['book', '#81c784'], ['paper', '#fff176'],
  ['company', '#ff8a65'], ['tool', '#ce93d8'], ['product', '#a1887f'],
]);
function fillFor(type) { return colorMap.has(type) ? colorMap.get(type) : '#999'; }
function radiusOf(d) { return Math.max(6, d.size * 5); }

const svg = d3.select('svg').attr('viewBox', [0, 0, width, height]);
const container = svg.append('g').attr('class', 'zoom-container');

const simulation = d3.forceSimulation(data.nodes)
  .force('link', d3.forceLink(data.edges).id(d => d.id).distance(80))
  .force('charge', d3.forceManyBody().strength(-200))
  .force('center', d3.forceCenter(width / 2, height / 2))
  .force('collision', d3.forceCollide().radius(d => d.size * 8 + 10));

const link = container.append('g')
  .selectAll('line')
  .data(data.edges)
  .join('line')
  .attr('class', 'link')
  .attr('stroke-width', d => Math.sqrt(d.weight));

const node = container.append('g')
  .selectAll('g')
  .data(data.nodes)
  .join('g')
  .attr('class', 'node')
  .call(d3.drag().on('start', dragStarted).on('drag', dragged).on('end', dragEnded));

function openNode(d) { if (graphBridge) graphBridge.nodeClick(d.id); }
node.append('circle')
  .attr('r', radiusOf)
  .attr('fill', d => fillFor(d.type))
  .attr('role', 'button')
  .attr('tabindex', 0)
  .attr('aria-label', d => d.label)
  .on('click', (event, d) => openNode(d))
  .on('keydown', (event, d) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      openNode(d);
    }
  });

node.append('text')
  .attr('aria-hidden', 'true')
  .attr('x', d => radiusOf(d) + 4)
  .attr('y', 4)
  .text(d => d.label);

simulation.on('tick', () => {
  link
    .attr('x1', d => d.source.x)
    .attr('y1', d => d.source.y)
    .attr('x2', d => d.target.x)
    .attr('y2', d => d.target.y);
  node.attr('transform', d => 'translate(' + d.x + ',' + d.y + ')');
});

const zoom = d3.zoom()
  .scaleExtent([0.2, 4])
  .on('zoom', event => {
    container.attr('transform', event.transform);
    document.getElementById('zoom-level').textContent = Math.round(event.transform.k * 100) + '%';
  });
svg.call(zoom);

document.getElementById('zoom-in').addEventListener('click', () => {
  svg.transition().duration(200).call(zoom.scaleBy, 1.3);
});
document.getElementById('zoom-out').addEventListener('click', () => {
  svg.transition().duration(200).call(zoom.scaleBy, 1 / 1.3);
});
document.getElementById('zoom-reset').addEventListener('click', () => {
  svg.transition().duration(250).call(zoom.transform, d3.zoomIdentity);
});

function dragStarted(event, d) {
  if (!event.active) simulation.alphaTarget(0.3).restart();
  d.fx = d.x;
  d.fy = d.y;
}
function dragged(event, d) {
  d.fx = event.x;
  d.fy = event.y;
}
function dragEnded(event, d) {
  if (!event.active) simulation.alphaTarget(0);
  d.fx = null;
  d.fy = null;
}
</script>
</body>
</html>
)html";

} // namespace

Result<QByteArray, QString> buildGraphPage(const GraphData &graph)
{
    const Result<QString, QString> json = graphJsonText(graph);
    if (!json)
        return Failure{json.error()};
    QByteArray head(kPageHead);
    head.replace("@INTEGRITY@", kGraphPageD3Integrity);
    return head + escapeJsonForScriptElement(*json).toUtf8() + QByteArray(kPageTail);
}

} // namespace quillora
