// The map page of Velmora Studio: a world map or an image with the GNSS and
// dead-reckoning tracks of the nodes. The program calls the global functions
// below; the page answers only with the start coordinate the user picks,
// posted on the "wx_msg" channel as '{"lat":<first>,"lng":<second>}'.
'use strict';

var vm = {
  map: null,
  image: false,
  contextMenu: false,
  layers: [false, false],
  // node -> {colour, visible, group, gps and pdr lines, their marks, fix, label,
  // last position, fixMarker}
  nodes: {},
};

function vmNode(node) {
  var n = vm.nodes[node];
  if (!n) {
    n = {
      colour: '#000000',
      visible: true,
      group: L.layerGroup(),
      gps: null,
      pdr: null,
      marks: {gps: [], pdr: []},
      fix: null,
      label: String(node),
      last: null,
      fixMarker: null
    };
    vm.nodes[node] = n;
    if (vm.map) n.group.addTo(vm.map);
  }
  return n;
}

// Every node's drawing goes; colours and visibility stay.
function vmResetTracks() {
  Object.keys(vm.nodes).forEach(function(key) {
    var n = vm.nodes[key];
    n.group.clearLayers();
    n.gps = null;
    n.pdr = null;
    n.marks = {gps: [], pdr: []};
    n.last = null;
    n.fixMarker = null;
  });
}

function vmNewMap(options) {
  if (vm.map) vm.map.remove();
  vmResetTracks();
  vm.map = L.map('map', options);
  Object.keys(vm.nodes).forEach(function(key) {
    var n = vm.nodes[key];
    if (n.visible) n.group.addTo(vm.map);
  });
  vm.map.on('contextmenu', vmOfferStart);
}

function vmOfferStart(e) {
  if (!vm.contextMenu || !window.wx_msg) return;
  var link = L.DomUtil.create('span', 'vm-start-link');
  link.textContent = 'Start the PDR track here';
  var popup = L.popup().setLatLng(e.latlng).setContent(link).openOn(vm.map);
  L.DomEvent.on(link, 'click', function() {
    window.wx_msg.postMessage(JSON.stringify({lat: e.latlng.lat, lng: e.latlng.lng}));
    vm.map.closePopup(popup);
  });
}

function enableContextMenu(flag) {
  vm.contextMenu = !!flag;
}

function enableLayers(first, second) {
  vm.layers = [!!first, !!second];
}

function initMap() {
  vm.image = false;
  vmNewMap({worldCopyJump: true});
  var osm =
      L.tileLayer('https://tile.openstreetmap.org/{z}/{x}/{y}.png', {
         maxZoom: 19,
         attribution:
             '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors'
       }).addTo(vm.map);
  var offered = {'OpenStreetMap': osm};
  if (vm.layers[0]) {
    offered['OpenStreetMap HOT'] =
        L.tileLayer('https://{s}.tile.openstreetmap.fr/hot/{z}/{x}/{y}.png', {
          maxZoom: 19,
          attribution:
              '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors, tiles by HOT'
        });
  }
  if (vm.layers[1]) {
    offered['OpenTopoMap'] = L.tileLayer('https://{s}.tile.opentopomap.org/{z}/{x}/{y}.png', {
      maxZoom: 17,
      attribution:
          'Map data &copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors, <a href="https://opentopomap.org">OpenTopoMap</a> (CC-BY-SA)'
    });
  }
  if (Object.keys(offered).length > 1) L.control.layers(offered).addTo(vm.map);
  L.control.scale().addTo(vm.map);
  vm.map.setView([0, 0], 2);
}

// bounds: [[y, x], [height, width]] in metres, as the user entered them.
function initImage(bounds, url) {
  vm.image = true;
  vmNewMap({crs: L.CRS.Simple, minZoom: -5, maxZoom: 8, zoomSnap: 0.25});
  var y = Number(bounds[0][0]), x = Number(bounds[0][1]);
  var corners = [[y, x], [y + Number(bounds[1][0]), x + Number(bounds[1][1])]];
  L.imageOverlay(url, corners).addTo(vm.map);
  vm.map.fitBounds(corners);
}

function clearTracks() {
  vmResetTracks();
}

function vmFixIcon(n) {
  var html = '<span class="vm-fix' + (n.fix ? ' vm-has-fix' : '') + '"></span>';
  return L.divIcon({className: 'vm-fix-icon', html: html, iconSize: null, iconAnchor: [-6, 8]});
}

function vmShowFix(n) {
  if (!vm.map || n.fix === null || !n.last) return;
  if (!n.fixMarker) {
    // Leaflet stacks markers by their height on the screen: without the
    // offset, the marks of the points just walked (lower down) cover the label.
    n.fixMarker = L.marker(n.last, {icon: vmFixIcon(n), interactive: false, zIndexOffset: 1000})
                      .addTo(n.group);
  } else {
    n.fixMarker.setLatLng(n.last);
    n.fixMarker.setIcon(vmFixIcon(n));
  }
  var el = n.fixMarker.getElement();
  if (el && el.firstChild) el.firstChild.textContent = n.label;
}

function setFix(node, fix, label) {
  var n = vmNode(node);
  n.fix = !!fix;
  n.label = String(label);
  vmShowFix(n);
}

function setNodeColour(node, colour, visible) {
  var n = vmNode(node);
  n.colour = colour;
  n.visible = !!visible;
  [n.gps, n.pdr].forEach(function(line) {
    if (line) line.setStyle({color: colour});
  });
  if (!vm.map) return;
  if (n.visible)
    n.group.addTo(vm.map);
  else
    n.group.remove();
}

function vmArrow(n, position, heading, tip) {
  if (heading === undefined || heading === null || !isFinite(heading)) {
    return L.circleMarker(position, {radius: 3, color: n.colour, weight: 1, fillOpacity: 0.8})
        .bindTooltip(tip)
        .addTo(n.group);
  }
  var icon = L.divIcon({
    className: 'vm-arrow-icon',
    html: '<div class="vm-arrow"></div>',
    iconSize: [14, 14],
    iconAnchor: [7, 7]
  });
  var marker = L.marker(position, {icon: icon}).bindTooltip(tip).addTo(n.group);
  var el = marker.getElement();
  if (el && el.firstChild) {
    el.firstChild.style.transform = 'rotate(' + heading + 'deg)';
    el.firstChild.style.borderBottomColor = n.colour;
  }
  return marker;
}

// A number as the program writes it: fixed to 8 decimals, trailing zeros
// and a bare point dropped; "undefined" for what it sends as null.
function vmNumber(value) {
  if (value === null || value === undefined) return 'undefined';
  return value.toFixed(8).replace(/\.?0+$/, '');
}

function vmTwo(value) {
  return String(value).padStart(2, '0');
}

function vmTipRow(label, value) {
  return '<tr><td><b>' + label + '</b></td><td>' + value + '</td></tr>';
}

// The tool tip of a GNSS marker from its row: index, hour, minute, second,
// day, month, year, course, altitude, speed, satellites.
function vmGpsTip(own, position, row) {
  var second = row[3] === null ? 'undefined' : row[3].toFixed(3).padStart(6, '0');
  var speed = row[9];
  return '<p><b>GNSS Track</b></p><table>' +
      vmTipRow('time (UTC)', vmTwo(row[1]) + ':' + vmTwo(row[2]) + ':' + second) +
      vmTipRow('date', vmTwo(row[4]) + '-' + vmTwo(row[5]) + '-' + String(row[6]).padStart(4, '0')) +
      vmTipRow('nodeID', own) + vmTipRow('index', row[0]) +
      vmTipRow('heading', vmNumber(row[7]) + '\u00B0') +
      vmTipRow('latitude', vmNumber(position[0]) + '\u00B0') +
      vmTipRow('longitude', vmNumber(position[1]) + '\u00B0') +
      vmTipRow('altitude (MSL)', vmNumber(row[8]) + 'm') + '<tr><td rowspan="2"><b>speed</b></td><td>' +
      (speed === null ? 'undefined' : vmNumber(speed * 3.6)) + ' km/h</td></tr>' +
      '<tr><td>' + vmNumber(speed) + ' m/s</td></tr>' + vmTipRow('satellites', row[10]) + '</table>';
}

// The tool tip of a dead-reckoning marker from its row: index, timestamp,
// heading, height.
function vmPdrTip(own, world, position, row) {
  var tip = '<p><b>PDR Track</b></p><table>' + vmTipRow('timestamp', vmNumber(row[1])) +
      vmTipRow('nodeID', own) + vmTipRow('index', row[0]) +
      vmTipRow('heading', vmNumber(row[2]) + '\u00B0');
  if (world) {
    tip += vmTipRow('latitude', vmNumber(position[0]) + '\u00B0') +
        vmTipRow('longitude', vmNumber(position[1]) + '\u00B0') +
        vmTipRow('height', vmNumber(row[3]) + 'm');
  } else {
    tip += vmTipRow('x coord', vmNumber(position[1]) + 'm') +
        vmTipRow('y coord', vmNumber(position[0]) + 'm') + vmTipRow('z coord', vmNumber(row[3]) + 'm');
  }
  return tip + '</table>';
}

// Points in drawing order with their flags: 1 new, 0 already drawn (the
// point that joins the new ones to the track). All new: drawn from scratch.
// `tip(i)` gives the tool tip of point i, written when it is shown.
function vmAppend(node, kind, positions, headings, tip, flags) {
  var n = vmNode(node);
  var fresh = flags.every(function(f) {
    return f === 1;
  });
  if (fresh && n[kind]) {
    n.group.removeLayer(n[kind]);
    n[kind] = null;
    n.marks[kind].forEach(function(mark) {
      n.group.removeLayer(mark);
    });
    n.marks[kind] = [];
  }
  if (!n[kind]) n[kind] = L.polyline([], {color: n.colour, weight: 3}).addTo(n.group);
  var line = n[kind];
  for (var i = 0; i < positions.length; i++) {
    if (flags[i] === 1 || line.getLatLngs().length === 0) line.addLatLng(positions[i]);
    if (flags[i] === 1) n.marks[kind].push(vmArrow(n, positions[i], headings[i], tip(i)));
  }
  return n;
}

function appendGPSTrack(node, positions, headings, rows, flags, own) {
  // Newest first: drawn oldest first.
  var drawn = positions.slice().reverse();
  rows = rows.slice().reverse();
  var n = vmAppend(node, 'gps', drawn, headings.slice().reverse(), function(i) {
    return function() {
      return vmGpsTip(own, drawn[i], rows[i]);
    };
  }, flags.slice().reverse());
  if (positions.length) {
    n.last = positions[0];
    vmShowFix(n);
  }
}

function appendPDRTrack(node, positions, headings, rows, flags, own, world) {
  vmAppend(node, 'pdr', positions, headings, function(i) {
    return function() {
      return vmPdrTip(own, world, positions[i], rows[i]);
    };
  }, flags);
}

function vmSetTrack(node, kind, positions, tip) {
  var n = vmNode(node);
  if (n[kind]) n.group.removeLayer(n[kind]);
  n.marks[kind].forEach(function(mark) {
    n.group.removeLayer(mark);
  });
  n.marks[kind] = [];
  n[kind] = L.polyline(positions, {color: n.colour, weight: 3}).bindTooltip(tip).addTo(n.group);
  return n;
}

function setGPSTrack(node, positions, tip) {
  var n = vmSetTrack(node, 'gps', positions.slice().reverse(), tip);
  if (positions.length) {
    n.last = positions[0];
    vmShowFix(n);
  }
}

function setPDRTrack(node, positions, tip) {
  vmSetTrack(node, 'pdr', positions, tip);
}

// Points added to a line the page holds (set by setGPSTrack or
// setPDRTrack), with the line's new tool tip.
function vmExtendTrack(node, kind, positions, tip) {
  var n = vmNode(node);
  if (!n[kind]) return vmSetTrack(node, kind, positions, tip);
  positions.forEach(function(position) {
    n[kind].addLatLng(position);
  });
  n[kind].setTooltipContent(tip);
  return n;
}

function extendGPSTrack(node, positions, tip) {
  var n = vmExtendTrack(node, 'gps', positions.slice().reverse(), tip);
  if (positions.length) {
    n.last = positions[0];
    vmShowFix(n);
  }
}

function extendPDRTrack(node, positions, tip) {
  vmExtendTrack(node, 'pdr', positions, tip);
}

function fitBounds(bounds) {
  if (!vm.map) return;
  vm.map.fitBounds(bounds, {padding: [20, 20], maxZoom: vm.image ? 4 : 18});
}
