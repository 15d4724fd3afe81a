* GrADS script: two pictures of a tevanor run, drawn in batch mode from the
* run's directory:
*   grads -blc "run storm_pictures.gs OUTDIR T HOURS"
* OUTDIR/sample_mslp_wind10.png: sea-level pressure and 10 m wind of the
*   surface product (bas2d_std.ctl) at time T, with the forecast track of
*   fcst_track.txt;
* OUTDIR/sample_cylinder_vt.png: the storm cylinder's tangential wind
*   (height_cyl.ctl) at time T, averaged over the azimuths, by radius and
*   height.
* HOURS is the forecast hour of time T, for the titles.
function main(args)
  outdir = subwrd(args, 1)
  t = subwrd(args, 2)
  hours = subwrd(args, 3)
  surface_picture(outdir, t, hours)
  'reinit'
  cylinder_picture(outdir, t, hours)
  'quit'
return

function surface_picture(outdir, t, hours)
  'open bas2d_std.ctl'
  'set t ' t
  'set lon -74.5 -66.5'
  'set lat 16.5 24'
  'set parea 1.5 9.5 1.5 7.7'
  'set mpdset hires'
  'set grads off'
  'set gxout shaded'
  'set clevs 5 10 15 20 25 30 35 40 45'
  'd mag(u10, v10)'
  colorbar('m/s')
  'set gxout contour'
  'set ccolor 1'
  'set cthick 4'
  'set cint 4'
  'set clopts 1 4 0.09'
  'set clskip 2'
  'd p0'
  'set gxout vector'
  'set ccolor 1'
  'set cthick 3'
  'set arrscl 0.4 40'
  'set arrowhead 0.05'
  'd skip(u10, 6, 6); v10'
  track('fcst_track.txt')
  'set strsiz 0.16'
  'draw title Sample storm at +' hours ' h: 10 m wind (shaded, arrows, m/s)\sea-level pressure (contours, mb), forecast track (white)'
  'printim ' outdir '/sample_mslp_wind10.png white x1000 y773'
return

function cylinder_picture(outdir, t, hours)
  'open height_cyl.ctl'
  'set t ' t
  'set x 1'
  'set y 1 18'
  'set lev 35 16000'
  'set parea 1.5 9.5 1.5 7.7'
  'set grads off'
  'set xlabs 0||36||72||108||144||180||216||252||288|'
  'set gxout shaded'
  'set clevs 5 10 15 20 25 30 35 40 45'
  'd ave(vv, x=2, x=49)'
  colorbar('m/s')
  'set gxout contour'
  'set ccolor 1'
  'set cthick 4'
  'set clevs 5 10 15 20 25 30 35 40 45'
  'set clopts 1 4 0.09'
  'd ave(vv, x=2, x=49)'
  'set strsiz 0.16'
  'draw title Sample storm at +' hours ' h: storm cylinder, tangential wind (m/s)\averaged over the azimuths, by radius and height'
  'draw xlab Radius (km)'
  'draw ylab Height (m)'
  'printim ' outdir '/sample_cylinder_vt.png white x1000 y773'
return

* The forecast track: a line through the centres listed in the track file
* (longitude and latitude in columns 5 and 6), a mark at each; white on
* black, so that it shows on every shade.
function track(file)
  n = 0
  while (1)
    rec = read(file)
    if (sublin(rec, 1) != 0); break; endif
    line = sublin(rec, 2)
    'q w2xy ' subwrd(line, 5) ' ' subwrd(line, 6)
    n = n + 1
    _xy.n = subwrd(result, 3) ' ' subwrd(result, 6)
  endwhile
  ret = close(file)
  pen(1, 12, 0.16)
  pen(0, 5, 0.09)
return

function pen(colour, thickness, size)
  'set line ' colour ' 1 ' thickness
  i = 1
  while (_xy.i != '_xy.' i)
    if (i > 1); j = i - 1; 'draw line ' _xy.j ' ' _xy.i; endif
    'draw mark 3 ' _xy.i ' ' size
    i = i + 1
  endwhile
return

* A colour key of the last shaded display below the plot, labelled with
* the shade boundaries and the unit.
function colorbar(unit)
  'q shades'
  shades = result
  n = subwrd(shades, 5)
  'q gxinfo'
  xlimits = sublin(result, 3)
  ylimits = sublin(result, 4)
  xl = subwrd(xlimits, 4)
  xr = subwrd(xlimits, 6)
  yb = subwrd(ylimits, 4)
  y1 = yb - 0.95
  y2 = yb - 0.75
  w = (xr - xl) / n
  ylabel = y1 - 0.15
  ymid = (y1 + y2) / 2
  xunit = xr + 0.1
  'set string 1 c 4'
  'set strsiz 0.11'
  i = 1
  while (i <= n)
    rec = sublin(shades, i + 1)
    x1 = xl + (i - 1) * w
    x2 = x1 + w
    'set line ' subwrd(rec, 1)
    'draw recf ' x1 ' ' y1 ' ' x2 ' ' y2
    if (i < n); 'draw string ' x2 ' ' ylabel ' ' subwrd(rec, 3); endif
    i = i + 1
  endwhile
  'set string 1 l 4'
  'draw string ' xunit ' ' ymid ' ' unit
return
