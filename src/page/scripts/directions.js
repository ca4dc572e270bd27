// The direction markers: the badge of each and its slice in the charts, in
// the charts' order. Any other text reads as the last, "unknown".
export const DIRECTIONS = [
  { marker: '🔵', badgeClass: 'badge-incoming', label: 'ورودی', color: '#0c8ce9' },
  { marker: '🟢', badgeClass: 'badge-outgoing', label: 'خروجی', color: '#10b981' },
  { marker: '🔴', badgeClass: 'badge-missed', label: 'رد شده', color: '#ef4444' },
  { marker: '⚪', badgeClass: 'badge-unknown', label: 'نامشخص', color: '#94a3b8' },
];

const BY_MARKER = new Map(DIRECTIONS.map((direction) => [direction.marker, direction]));

export function directionOf(marker) {
  return BY_MARKER.get(marker) ?? DIRECTIONS[DIRECTIONS.length - 1];
}
