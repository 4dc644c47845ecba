// Draws the home-screen icons (a dig site: sky, a pit in the ground, a yellow digger arm and a
// building going up) and writes them as PNG files: node icons.mjs OUTPUT_FOLDER.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
function png(size, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8;  // bits per channel
  ihdr[9] = 6;  // RGBA
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    rows[y * (size * 4 + 1)] = 0;
    rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr),
                        chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

// The picture in unit coordinates (0..1, y down); `inset` shrinks it for maskable icons.
function colourAt(u, v, inset, rounded) {
  if (rounded) {
    const r = 0.18, cx = Math.min(Math.max(u, r), 1 - r), cy = Math.min(Math.max(v, r), 1 - r);
    if (Math.hypot(u - cx, v - cy) > r) return null;  // outside the rounded square
  }
  const x = (u - inset) / (1 - 2 * inset), y = (v - inset) / (1 - 2 * inset);
  const mix = (a, b, t) => a.map((c, i) => Math.round(c + (b[i] - c) * t));
  // The building: a grey block with windows, its top still missing.
  if (x > 0.62 && x < 0.88 && y > 0.34 && y < 0.66) {
    const wx = (x - 0.62) / 0.26 * 3, wy = (y - 0.34) / 0.32 * 4;
    if (wx % 1 > 0.3 && wx % 1 < 0.7 && wy % 1 > 0.3 && wy % 1 < 0.7 && y > 0.42) return [86, 120, 150];
    if (y < 0.4 && (Math.floor(wx * 2) % 2 === 0)) return [242, 163, 58];  // a part flying in
    if (y < 0.4) return mix([238, 238, 238], [238, 238, 238], 0);
    return [206, 204, 198];
  }
  // The digger: a yellow arm from the lower left with a bucket over the pit.
  const arm = (ax, ay, bx, by, w) => {
    const dx = bx - ax, dy = by - ay, t = Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)));
    return Math.hypot(x - (ax + t * dx), y - (ay + t * dy)) < w;
  };
  if (arm(0.12, 0.7, 0.3, 0.32, 0.045) || arm(0.3, 0.32, 0.47, 0.5, 0.04)) return [250, 196, 40];
  if (Math.hypot(x - 0.48, y - 0.56) < 0.075 && y > 0.52) return [70, 62, 54];  // bucket
  if (x > 0.04 && x < 0.26 && y > 0.66 && y < 0.8) return [250, 196, 40];  // cab
  if (x > 0.1 && x < 0.2 && y > 0.69 && y < 0.75) return [86, 120, 150];   // cab window
  // Ground with the pit dug into it.
  if (y > 0.66) {
    const pit = Math.abs(x - 0.48) < 0.2 - (y - 0.66) * 0.5 && y < 0.86;
    if (pit) return mix([92, 62, 38], [60, 40, 26], (y - 0.66) / 0.2);
    return mix([176, 118, 64], [140, 92, 50], (y - 0.66) / 0.34);
  }
  // Sky.
  return mix([120, 190, 235], [250, 214, 150], Math.max(0, y) / 0.66);
}

function draw(size, inset, rounded) {
  const out = Buffer.alloc(size * size * 4);
  const ss = 3;  // samples per side, for smooth edges
  for (let py = 0; py < size; py++)
    for (let px = 0; px < size; px++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < ss; sy++)
        for (let sx = 0; sx < ss; sx++) {
          const c = colourAt((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size, inset, rounded);
          if (!c) continue;
          r += c[0]; g += c[1]; b += c[2]; a += 1;
        }
      const o = (py * size + px) * 4;
      if (a) {
        out[o] = r / a; out[o + 1] = g / a; out[o + 2] = b / a;
      }
      out[o + 3] = Math.round((a / (ss * ss)) * 255);
    }
  return png(size, out);
}

const dir = process.argv[2] || ".";
writeFileSync(join(dir, "icon-192.png"), draw(192, 0.06, true));
writeFileSync(join(dir, "icon-512.png"), draw(512, 0.06, true));
// Maskable: full bleed, the picture inside the middle 80% that every mask keeps.
writeFileSync(join(dir, "icon-maskable-512.png"), draw(512, 0.12, false));
