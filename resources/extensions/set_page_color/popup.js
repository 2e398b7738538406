// Paints the active page's background with the chosen color.
document.querySelectorAll('button[data-color]').forEach(function (button) {
  button.addEventListener('click', function () {
    var color = button.getAttribute('data-color');
    if (window.chrome && chrome.tabs && chrome.tabs.executeScript) {
      chrome.tabs.executeScript({code: 'document.body.style.backgroundColor = "' + color + '";'});
    }
  });
});
